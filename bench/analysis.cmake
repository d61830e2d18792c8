# Call-progress analysis beside spandsp's supervisory tone detector on the same audio.
tollvane_bench(analysis
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/analysis/AnalysisBench.cpp
          ${CMAKE_CURRENT_LIST_DIR}/analysis/SuperToneDetector.cpp
  LIBS tollvane_line_analysis PkgConfig::SPANDSP
)
target_include_directories(bench_analysis PRIVATE ${PROJECT_SOURCE_DIR}/tests)
