# Draws the README's picture of the main menu: the sample suite installed by setup (the menu's
# disk and a few modules') into a fresh drive C:, then WENKMENU's built-in menu with --png.
set(work "${WORK_DIR}/main-menu-picture")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}/c")
execute_process(COMMAND "${MAKE_DISKS}" "${work}/disks" OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
foreach(disk menu wenkae wenkve wenkge wenkpe wenkye)
    execute_process(COMMAND "${SETUP}" --headless --fast-disks --keys "  x<Esc>" --max-ticks 5460
                            --drive "A=${work}/disks/${disk}" --drive "C=${work}/c" -- c
                    OUTPUT_QUIET ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
endforeach()
# The script used up leaves the menu waiting: exit status 75.
execute_process(COMMAND "${WENKMENU}" --headless --fast-disks --keys "" --png "${OUTPUT}"
                        --drive "C=${work}/c,cwd=\\WENK"
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
if(NOT result EQUAL 75 OR NOT EXISTS "${OUTPUT}")
    message(FATAL_ERROR "WENKMENU drew no picture of the main menu (status ${result})")
endif()
file(REMOVE_RECURSE "${work}")
