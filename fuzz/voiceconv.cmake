tollvane_fuzzer(fuzz_wave_reader SOURCE ${CMAKE_CURRENT_LIST_DIR}/wave_reader_fuzz.cpp LIBS tollvane_voiceconv)
