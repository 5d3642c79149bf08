# Runs WENKMENU --check on the menu program built into it; a fault it reports fails the build.
# While the run time lacks the commands of memory files and tables (a probe of them does not
# compile), or WENKMENU has no --check, the step is passed over with a note.
execute_process(COMMAND "${WENKMENU}" --help OUTPUT_VARIABLE help ERROR_QUIET)
string(FIND "${help}" "--check" offered)
if(offered EQUAL -1)
    message(STATUS "WENKMENU has no --check yet: the built-in menu program is not compiled")
    return()
endif()
set(probe "${CMAKE_CURRENT_BINARY_DIR}/menu_commands_probe.prg")
file(WRITE "${probe}" "PROCEDURE Main\nSAVE ALL LIKE c* TO x\nRESTORE FROM x ADDITIVE\nUSE x\nPACK\nRETURN\n")
execute_process(COMMAND "${WENKMENU}" --check "${probe}" RESULT_VARIABLE probe_result
                OUTPUT_QUIET ERROR_QUIET)
file(REMOVE "${probe}")
if(NOT probe_result EQUAL 0)
    message(STATUS "The run time has no memory file or table commands yet: "
                   "the built-in menu program is not compiled")
    return()
endif()
execute_process(COMMAND "${WENKMENU}" --check RESULT_VARIABLE result
                OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "The built-in menu program does not compile:\n${output}${errors}")
endif()
