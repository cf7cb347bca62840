# format_bench: the cost of one number's text in the table writers' forms
# (Google Benchmark), on values mixed as a dump's tables mix them. Built
# where Google Benchmark is installed; docs/benchmark.md quotes it.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(format_bench ${CMAKE_CURRENT_LIST_DIR}/format_bench.cpp)
  target_link_libraries(format_bench PRIVATE tessel_core benchmark::benchmark)
endif()
