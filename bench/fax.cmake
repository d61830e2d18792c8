tollvane_bench(fax SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fax_codec_bench.cpp
               LIBS tollvane_fax PkgConfig::TIFF Qt6::Gui)
