tollvane_bench(contacts SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/contacts_lookup.cpp LIBS tollvane_contacts)
