tollvane_fuzzer(fuzz_wave_reader SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/wave_reader_fuzz.cpp LIBS tollvane_voiceconv)
