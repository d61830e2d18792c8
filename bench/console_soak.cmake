# Soak run of the answering machine on the simulated exchange (console_soak: not named
# bench_*, because it runs for many minutes; start it by hand, see its header).
if(TARGET tollvane AND TARGET tollvane-phone)
  add_executable(console_soak ${CMAKE_CURRENT_LIST_DIR}/console_soak.cpp)
  target_include_directories(console_soak PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(console_soak PRIVATE tollvane_line_sim Qt6::Core Qt6::Network)
  target_compile_definitions(console_soak PRIVATE
    TOLLVANE_BIN="$<TARGET_FILE:tollvane>" PHONE_BIN="$<TARGET_FILE:tollvane-phone>")
  add_dependencies(console_soak tollvane tollvane-phone)
endif()
