tollvane_fuzzer(fuzz_telephony_ini SOURCE ${CMAKE_CURRENT_LIST_DIR}/telephony_ini_fuzz.cpp LIBS tollvane_line_service)
tollvane_fuzzer(fuzz_pcm_converter SOURCE ${CMAKE_CURRENT_LIST_DIR}/pcm_converter_fuzz.cpp LIBS tollvane_line_service)
