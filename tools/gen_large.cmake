# gen_large: writes the large model and scene inputs of the benchmark
# (bench/run.sh), the same bytes for the same size and seed everywhere.
add_executable(gen_large ${CMAKE_CURRENT_LIST_DIR}/gen_large.cpp)
target_include_directories(gen_large PRIVATE ${CMAKE_SOURCE_DIR})
