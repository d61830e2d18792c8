# The fax page commands of tollvane-tool as whole processes beside libtiff's own tools
# (fax2tiff, tiffcp from libtiff-tools) doing the same work on the same pages.
tollvane_bench(faxtools SOURCES ${CMAKE_CURRENT_LIST_DIR}/faxtools_bench.cpp LIBS Qt6::Core)
add_dependencies(bench_faxtools tollvane-tool)
target_compile_definitions(bench_faxtools PRIVATE TOLLVANE_TOOL="$<TARGET_FILE:tollvane-tool>")
