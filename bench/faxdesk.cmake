tollvane_bench(faxdesk SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/faxdesk_bench.cpp
               LIBS tollvane_fax_ui tollvane_line_service Qt6::Widgets)
