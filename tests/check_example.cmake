# Checks a bundled sample: its .bob is what bobgen makes of its description,
# and tessel, run as the README shows, writes exactly the bundled dump.
# Variables: TESSEL, BOBGEN, INI (the configuration to dump with), SOURCE_DIR,
# NAME (the sample's base name), WORK (a scratch folder).
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/bin" "${WORK}/examples")

execute_process(COMMAND "${BOBGEN}" "${SOURCE_DIR}/examples/${NAME}.txt" "${WORK}/built.bob"
                RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "bobgen failed on examples/${NAME}.txt")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/built.bob" "${SOURCE_DIR}/examples/${NAME}.bob"
                RESULT_VARIABLE same_input)
if(NOT same_input EQUAL 0)
  message(FATAL_ERROR "examples/${NAME}.bob is not what bobgen makes of examples/${NAME}.txt")
endif()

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
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/examples/${NAME}.dmp" "${SOURCE_DIR}/examples/${NAME}.dmp"
                RESULT_VARIABLE same_dump)
if(NOT same_dump EQUAL 0)
  message(FATAL_ERROR "the dump of examples/${NAME}.bob differs from examples/${NAME}.dmp (kept in ${WORK})")
endif()
file(REMOVE_RECURSE "${WORK}")
