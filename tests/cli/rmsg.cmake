# With set rmsg on, a success prints "r;" and a failure its code, each with
# the time taken and the clock.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)

orvex_run("set rmsg on\nversion\nversion 10\nset rmsg off\nversion\n" rc out /q)
expect_eq("exit status" "${rc}" "0")
if(NOT out MATCHES "version 6\\.0\nr; t=0\\.[0-9][0-9] [0-9]+:[0-9][0-9]:[0-9][0-9]\n")
  message(FATAL_ERROR "no timing line after a success:\n${out}")
endif()
if(NOT out MATCHES "invalid syntax\nr\\(198\\); t=0\\.[0-9][0-9] [0-9]+:[0-9][0-9]:[0-9][0-9]\n")
  message(FATAL_ERROR "no timing line after a failure:\n${out}")
endif()
if(NOT out MATCHES "\\. set rmsg off\n\n\\. version\nversion 6\\.0\n\n")
  message(FATAL_ERROR "rmsg off still reports:\n${out}")
endif()
