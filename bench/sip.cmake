# The SIP line: a call between two of our own SIP lines on 127.0.0.1 (no sipp needed):
# the time from INVITE received to 180 sent, the RTP packet timing, CPU per call.
tollvane_bench(sip SOURCES ${CMAKE_CURRENT_LIST_DIR}/sip_bench.cpp LIBS tollvane_line_sip)
