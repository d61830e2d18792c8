tollvane_bench(voiceconv SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/voiceconv_bench.cpp LIBS tollvane_voiceconv)
