# Runs WENKMENU --check on the menu program built into it; a fault it reports fails the build.
execute_process(COMMAND "${WENKMENU}" --check RESULT_VARIABLE result
                OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "The built-in menu program does not compile:\n${output}${errors}")
endif()
