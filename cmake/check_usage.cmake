# Fails unless PROGRAM answers "--help" with its usage on stdout and status 0,
# and refuses a switch it does not take with a first line on stderr naming
# it, nothing on stdout and status 2.
# Run as: cmake -DPROGRAM=<program file> -P check_usage.cmake
execute_process(COMMAND ${PROGRAM} --help RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "^usage: ")
  message(FATAL_ERROR "${PROGRAM} --help: status ${status}, stdout:\n${out}\nstderr:\n${err}")
endif()
execute_process(COMMAND ${PROGRAM} --no-such-switch RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX REPLACE "\n.*" "" first_line "${err}")
if(NOT status EQUAL 2 OR NOT out STREQUAL "" OR NOT first_line MATCHES "--no-such-switch")
  message(FATAL_ERROR "${PROGRAM} --no-such-switch: status ${status}, stdout:\n${out}\nstderr:\n${err}")
endif()
