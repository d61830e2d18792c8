# What a SIP peer sends us: messages (caller ID, INFO digits) and SDP (the media check).
tollvane_fuzzer(fuzz_sip_message SOURCE ${CMAKE_CURRENT_LIST_DIR}/sip_message_fuzz.cpp LIBS tollvane_line_sip)
