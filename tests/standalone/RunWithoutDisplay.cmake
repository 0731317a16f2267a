# Runs the standalone application with DISPLAY set to DISPLAY_VALUE (unset when empty) and expects
# a one-line message naming the missing display and a failing exit, not a crash by a signal.
if(DISPLAY_VALUE STREQUAL "")
    unset(ENV{DISPLAY})
else()
    set(ENV{DISPLAY} "${DISPLAY_VALUE}")
endif()

# Run directly, so that a crash reports its signal here rather than as an exit code of a wrapper.
execute_process(
    COMMAND "${APP}"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err
    TIMEOUT 30)

message(STATUS "exit: ${result}")
message(STATUS "stderr: ${err}")
if(NOT result STREQUAL "1")
    message(FATAL_ERROR "expected exit code 1, got '${result}'")
endif()
# One line, the last, names the problem and the way out (a Debug framework prints its version first).
string(REGEX REPLACE "\n$" "" trimmed "${err}")
string(REGEX MATCH "[^\n]*$" last_line "${trimmed}")
if(NOT err MATCHES "\n$" OR NOT last_line MATCHES "no X display.*; set DISPLAY or start it from a desktop session\.$")
    message(FATAL_ERROR "expected one line about the missing display, got '${err}'")
endif()
