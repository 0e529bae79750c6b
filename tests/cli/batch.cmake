# Batch mode: the log is named after the do-file, in the current directory,
# and the exit status is the do-file's return code.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)

file(MAKE_DIRECTORY ${WORK}/dir)
file(WRITE ${WORK}/dir/name.ext.do "version\nerror 7\nversion\n")
orvex_run("" rc out /e do dir/name.ext.do)
expect_eq("exit status of a failing do-file" "${rc}" "7")
file(READ ${WORK}/name.log log)
expect_contains("banner" "${log}" "Orvex 6.0")
expect_contains("notes" "${log}" "Notes:")
expect_contains("batch note" "${log}" "Orvex running in batch mode")
expect_contains("echoed first line" "${log}" ". do dir/name.ext.do")
expect_contains("echoed line" "${log}" ". error 7\nr(7);\n")
expect_contains("end" "${log}" "end of do-file")
expect_not_contains("stopped after the error" "${log}" ". version\nversion 6.0\n\n. \nend")

file(WRITE ${WORK}/ok.do "version\n")
orvex_run("" rc out /q /e do ok.do)
expect_eq("exit status of a do-file that ran to its end" "${rc}" "0")
file(READ ${WORK}/ok.log log)
expect_not_contains("no banner with /q" "${log}" "Notes:")
expect_not_contains("first line not echoed with /q" "${log}" ". do ok.do")

# Return codes above 255 show as 255.
file(WRITE ${WORK}/big.do "error 459\n")
orvex_run("" rc out /q /e do big.do)
expect_eq("exit status above 255" "${rc}" "255")

# A quoted do-file name; the log takes the name up to its first point.
file(WRITE "${WORK}/a.b.do" "version\n")
orvex_run("" rc out /q /e do "\"a.b.do\"")
expect_eq("quoted name" "${rc}" "0")
if(NOT EXISTS ${WORK}/a.log)
  message(FATAL_ERROR "a.log was not written")
endif()

# Arguments after an unquoted name, a path among them, do not name the log.
file(WRITE ${WORK}/args.do "args a b\nassert \"`b'\" == \"1e6\"\n")
orvex_run("" rc out /q /e do args.do ../other.csv 1e6)
expect_eq("do-file with arguments" "${rc}" "0")
if(NOT EXISTS ${WORK}/args.log OR EXISTS ${WORK}/other.log)
  message(FATAL_ERROR "the log of args.do ../other.csv 1e6 is not args.log")
endif()

# A batch command that is not do or run keeps the default log name.
orvex_run("" rc out /q /e version)
if(NOT EXISTS ${WORK}/orvex.log)
  message(FATAL_ERROR "orvex.log was not written")
endif()

# A missing do-file.
orvex_run("" rc out /q /e do nosuch.do)
expect_eq("missing do-file" "${rc}" "255")
file(READ ${WORK}/nosuch.log log)
expect_contains("missing do-file message" "${log}" "file nosuch.do not found\nr(601);")
