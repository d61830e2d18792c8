tollvane_fuzzer(fuzz_profile SOURCE ${CMAKE_CURRENT_LIST_DIR}/profile_fuzz.cpp LIBS tollvane_platform)
tollvane_fuzzer(fuzz_riff SOURCE ${CMAKE_CURRENT_LIST_DIR}/riff_fuzz.cpp LIBS tollvane_platform)
