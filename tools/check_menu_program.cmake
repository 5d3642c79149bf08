# Runs WENKMENU --check on the menu program built into it; a fault it reports fails the build.
# A WENKMENU whose command line has no --check yet (its language core still a script of
# expressions) is passed over with a note.
execute_process(COMMAND "${WENKMENU}" --help OUTPUT_VARIABLE help ERROR_QUIET)
string(FIND "${help}" "--check" offered)
if(offered EQUAL -1)
    message(STATUS "WENKMENU has no --check yet: the built-in menu program is not compiled")
    return()
endif()
execute_process(COMMAND "${WENKMENU}" --check RESULT_VARIABLE result
                OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "The built-in menu program does not compile:\n${output}${errors}")
endif()
