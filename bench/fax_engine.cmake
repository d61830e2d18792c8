tollvane_bench(fax_engine SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fax_engine_bench.cpp
               LIBS tollvane_fax_core tollvane_fax Qt6::Gui)
