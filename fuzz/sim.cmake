tollvane_fuzzer(fuzz_control_request SOURCE ${CMAKE_CURRENT_LIST_DIR}/control_request_fuzz.cpp LIBS tollvane_line_sim)
tollvane_fuzzer(fuzz_far_end_wave SOURCE ${CMAKE_CURRENT_LIST_DIR}/far_end_wave_fuzz.cpp LIBS tollvane_line_sim)
