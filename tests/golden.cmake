# Golden end-to-end cases: every folder under tests/golden is one ctest test,
# golden/<case>, run by golden_runner against the real executable. The
# configurations several cases share lie in tests/golden-ini, outside the
# cases' folder, and are named by a case's file ini.
#   ctest -R golden/<case> --output-on-failure       one case
#   TESSEL_GOLDEN_UPDATE=1 ctest -R golden/          write actual outputs back
# Another build of tessel (say a Windows one run through wine) is tested by
# setting TESSEL_GOLDEN_TESSEL to its path, TESSEL_GOLDEN_LAUNCHER to the
# launcher command (a list) and TESSEL_GOLDEN_EXE_NAME to the name it needs.
add_executable(golden_runner ${CMAKE_CURRENT_LIST_DIR}/golden_runner.cpp)

set(TESSEL_GOLDEN_TESSEL "" CACHE FILEPATH "tessel executable the golden cases run (empty: this build's)")
set(TESSEL_GOLDEN_LAUNCHER "" CACHE STRING "command words placed before the executable in golden cases")
set(TESSEL_GOLDEN_EXE_NAME "" CACHE STRING "file name of the executable's copy in golden cases (empty: as built)")

set(golden_tessel $<TARGET_FILE:tessel>)
if(TESSEL_GOLDEN_TESSEL)
  set(golden_tessel ${TESSEL_GOLDEN_TESSEL})
endif()
set(golden_options)
foreach(word IN LISTS TESSEL_GOLDEN_LAUNCHER)
  list(APPEND golden_options --launcher ${word})
endforeach()
if(TESSEL_GOLDEN_EXE_NAME)
  list(APPEND golden_options --exe-name ${TESSEL_GOLDEN_EXE_NAME})
endif()

file(GLOB golden_entries CONFIGURE_DEPENDS LIST_DIRECTORIES true ${CMAKE_CURRENT_LIST_DIR}/golden/*)
foreach(case_dir IN LISTS golden_entries)
  if(NOT IS_DIRECTORY ${case_dir})
    continue()
  endif()
  get_filename_component(case_name ${case_dir} NAME)
  add_test(NAME golden/${case_name}
           COMMAND golden_runner ${golden_options} ${case_dir} ${golden_tessel} $<TARGET_FILE:bobgen>)
  set_tests_properties(golden/${case_name} PROPERTIES LABELS golden TIMEOUT 120)
endforeach()
