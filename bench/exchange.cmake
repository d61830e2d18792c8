# The simulated exchange's real-time frame clock: deadline lateness over a long call
# with a busy core beside it, CPU per active call, and wake-ups with no call up.
tollvane_bench(exchange SOURCES ${CMAKE_CURRENT_LIST_DIR}/exchange_bench.cpp LIBS tollvane_line_sim)
