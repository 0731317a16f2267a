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
if(NOT err MATCHES "no X display.*set DISPLAY or start it from a desktop session\\.\n$")
    message(FATAL_ERROR "expected the message about the missing display, got '${err}'")
endif()
string(REGEX MATCHALL "\n" lines "${err}")
list(LENGTH lines count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one line on stderr, got ${count}")
endif()
