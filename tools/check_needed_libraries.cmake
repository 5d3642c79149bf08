# Fails when a program names a sound library among the shared libraries it needs at start: the
# terminal's sound loads them when it opens, so that a headless run or one without sound never
# loads them (SDL2 alone brings some fifty more).
set(sound_libraries "libSDL|libasound")
set(offences "")
foreach(program IN LISTS PROGRAMS)
    execute_process(COMMAND ${READELF} --dynamic --wide ${program}
                    OUTPUT_VARIABLE dynamic_section RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${READELF} cannot read ${program}")
    endif()
    string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]*\\]" needed "${dynamic_section}")
    if(NOT needed)
        message(FATAL_ERROR "${program} names no shared library: not a dynamic program?")
    endif()
    foreach(entry IN LISTS needed)
        if(entry MATCHES "\\[((${sound_libraries})[^]]*)\\]")
            string(APPEND offences "  ${program}: ${CMAKE_MATCH_1}\n")
        endif()
    endforeach()
endforeach()
if(offences)
    message(FATAL_ERROR "Programs must load the sound libraries when sound opens:\n${offences}")
endif()
