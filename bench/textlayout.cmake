# The conversion window's first step on a large text: reading it and laying it out.
tollvane_bench(textlayout SOURCES ${CMAKE_CURRENT_LIST_DIR}/textlayout_bench.cpp LIBS tollvane_fax Qt6::Gui)
