tollvane_bench(fax_design SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fax_design_bench.cpp
               LIBS tollvane_fax_design_ui tollvane_fax_design Qt6::Widgets)
