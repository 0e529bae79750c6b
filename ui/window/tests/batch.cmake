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

# At start-up the windowed program registers the file types: in the data
# folder the test gives it (XDG_DATA_HOME), batch mode or not.
foreach(f mime/packages/orvex6.xml applications/orvex6-do.desktop applications/orvex6-data.desktop
          applications/orvex6-graph.desktop applications/orvex6-graph-print.desktop)
  if(NOT EXISTS "$ENV{XDG_DATA_HOME}/${f}")
    message(FATAL_ERROR "start-up did not register ${f} in $ENV{XDG_DATA_HOME}")
  endif()
endforeach()

# A do-file handed over as a desktop opens it (the switch of its desktop
# entry, then the file): the path arrives whole, two blanks in a row kept.
file(WRITE "${WORK}/my  runs/first.do" "display \"first \" 6*7\n")
orvex_run("" rc out /q /e --do "${WORK}/my  runs/first.do")
expect_eq("exit status of a handed-over do-file" "${rc}" "0")
file(READ ${WORK}/first.log log)
expect_contains("the handed-over do-file ran" "${log}" "\nfirst 42\n")
