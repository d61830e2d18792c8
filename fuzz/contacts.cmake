tollvane_fuzzer(fuzz_contacts SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/contacts_reader.cpp LIBS tollvane_contacts)
