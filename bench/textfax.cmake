# tollvane-tool text-to-fax beside efix (package efax) making fax pages of the same text.
tollvane_bench(textfax SOURCES ${CMAKE_CURRENT_LIST_DIR}/textfax_bench.cpp LIBS Qt6::Core)
add_dependencies(bench_textfax tollvane-tool)
target_compile_definitions(bench_textfax PRIVATE TOLLVANE_TOOL="$<TARGET_FILE:tollvane-tool>")
