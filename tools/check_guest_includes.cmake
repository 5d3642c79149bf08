# Fails when a program's source includes a header of the emulated machine: programs reach the
# machine only through guest/. The DOS programs under dos_programs/ may include each
# other's headers, never the emulator's.
set(allowed "^(guest|dos_programs|setup|runtime|menulib|menu)/")
set(offences "")
foreach(dir IN LISTS PROGRAM_DIRS)
    file(GLOB_RECURSE sources "${SOURCE_DIR}/${dir}/*.cpp" "${SOURCE_DIR}/${dir}/*.hpp")
    foreach(source IN LISTS sources)
        file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        if(source MATCHES "/main\\.cpp$")
            continue() # an executable's entry joins a program to its driver
        endif()
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" header "${line}")
            if(NOT header MATCHES "${allowed}")
                file(RELATIVE_PATH where "${SOURCE_DIR}" "${source}")
                string(APPEND offences "  ${where}: ${header}\n")
            endif()
        endforeach()
    endforeach()
endforeach()
if(offences)
    message(FATAL_ERROR "Programs must reach the machine through guest/ only:\n${offences}")
endif()
