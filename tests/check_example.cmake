# Checks a bundled sample: its .bob is what bobgen makes of its description,
# and tessel, run as the README shows, writes exactly the bundled dump.
# Variables: TESSEL, BOBGEN, INI (the configuration to dump with), SOURCE_DIR,
# NAME (the sample's base name), WORK (a scratch folder).
# Fails with message unless files a and b hold the same bytes.
function(expect_same_files a b message)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${a}" "${b}" RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${message}")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/bin" "${WORK}/examples")

execute_process(COMMAND "${BOBGEN}" "${SOURCE_DIR}/examples/${NAME}.txt" "${WORK}/built.bob"
                RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "bobgen failed on examples/${NAME}.txt")
endif()
expect_same_files("${WORK}/built.bob" "${SOURCE_DIR}/examples/${NAME}.bob"
                  "examples/${NAME}.bob is not what bobgen makes of examples/${NAME}.txt")

file(COPY "${TESSEL}" DESTINATION "${WORK}/bin")
get_filename_component(exe_name "${TESSEL}" NAME_WE)
configure_file("${INI}" "${WORK}/bin/${exe_name}.ini" COPYONLY)
configure_file("${SOURCE_DIR}/examples/${NAME}.bob" "${WORK}/examples/${NAME}.bob" COPYONLY)
get_filename_component(exe_file "${TESSEL}" NAME)
execute_process(COMMAND "${WORK}/bin/${exe_file}" "examples/${NAME}.bob" WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "tessel exited with ${code} on examples/${NAME}.bob")
endif()
expect_same_files("${WORK}/examples/${NAME}.dmp" "${SOURCE_DIR}/examples/${NAME}.dmp"
                  "the dump of examples/${NAME}.bob differs from examples/${NAME}.dmp (kept in ${WORK})")
file(REMOVE_RECURSE "${WORK}")
