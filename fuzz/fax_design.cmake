tollvane_fuzzer(fuzz_fcp_reader SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fcp_reader.cpp LIBS tollvane_fax_design)
