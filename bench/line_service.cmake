tollvane_bench(line_service SOURCES ${CMAKE_CURRENT_LIST_DIR}/line_service_bench.cpp LIBS tollvane_line_service)
