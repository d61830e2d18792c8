tollvane_fuzzer(fuzz_fax_reader SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fax_reader.cpp LIBS tollvane_fax)
