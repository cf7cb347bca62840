# bobgen: builds BOB files from their readable descriptions (golden cases,
# benchmarks, and modders' test models: docs/bobgen.md). The description
# parser is plain source so that the unit tests can compile it in directly.
add_executable(bobgen ${CMAKE_CURRENT_LIST_DIR}/bobgen.cpp ${CMAKE_CURRENT_LIST_DIR}/bob_fixture.cpp)
target_include_directories(bobgen PRIVATE ${CMAKE_SOURCE_DIR})
install(TARGETS bobgen RUNTIME DESTINATION bin)
