tollvane_fuzzer(fuzz_text_file SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/text_file.cpp LIBS tollvane_fax)
