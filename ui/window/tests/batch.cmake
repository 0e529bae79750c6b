# orvexw in batch mode: without a display it runs offscreen, writes the log
# named after the do-file, exits with the do-file's return code, prints
# nothing of the toolkit's, and leaves the preferences alone (the frame
# stays minimised).
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/cli_common.cmake)

file(MAKE_DIRECTORY ${WORK}/home)
file(WRITE ${WORK}/job.do "display 6*7\nabout\nsleep 5\nnotify\nerror 7\ndisplay 1\n")
orvex_run("" rc out /q /e do job.do)
expect_eq("exit status of a failing do-file" "${rc}" "7")
expect_eq("nothing on the terminal" "${out}" "")
file(READ ${WORK}/job.log log)
expect_contains("ran" "${log}" ". display 6*7\n42\n")
expect_contains("about" "${log}" "Pseudo-Velarion Orvex 6.0\n")
expect_contains("notify in batch mode" "${log}" ". notify\nrequest ignored due to batch mode\n")
expect_contains("stopped" "${log}" ". error 7\nr(7);\n")
expect_not_contains("stopped at the error" "${log}" ". display 1\n")
if(EXISTS ${WORK}/home/.config/orvex/registry)
  message(FATAL_ERROR "batch mode wrote the preferences")
endif()

file(WRITE ${WORK}/ok.do "display 1\n")
orvex_run("" rc out /q /e do ok.do)
expect_eq("exit status of a do-file that ran to its end" "${rc}" "0")
