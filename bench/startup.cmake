# Start-up of the program beside an empty Qt window: two probe programs (not named
# bench_*, so scripts/bench does not run them on their own) started by bench_startup.
add_executable(startup_probe_app ${CMAKE_CURRENT_LIST_DIR}/startup_probe_app.cpp)
target_include_directories(startup_probe_app PRIVATE ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(startup_probe_app PRIVATE tollvane_app tollvane_line_ui tollvane_platform Qt6::Widgets)

add_executable(startup_probe_empty ${CMAKE_CURRENT_LIST_DIR}/startup_probe_empty.cpp)
target_include_directories(startup_probe_empty PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(startup_probe_empty PRIVATE Qt6::Widgets)

tollvane_bench(startup SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp
  LIBS tollvane_contacts tollvane_platform Qt6::Core)
add_dependencies(bench_startup startup_probe_app startup_probe_empty tollvane_modules)
target_compile_definitions(bench_startup PRIVATE
  STARTUP_PROBE_APP="$<TARGET_FILE:startup_probe_app>"
  STARTUP_PROBE_EMPTY="$<TARGET_FILE:startup_probe_empty>")
