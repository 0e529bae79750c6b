# help in the Results window only, HELPCHK, a missing combined help file;
# shell with the log closed around the outside command; winexec of a
# missing or unrunnable program. These commands are refused in batch mode,
# so the program reads its commands from standard input.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)

# The combined help file: "CRC!", one byte, one index entry (offset 21,
# regress), then the records "hello", a run of three "-", ".-" and the end.
execute_process(COMMAND sh -c
  "printf 'CRC!\\001\\025\\000\\000\\000regress\\000\\000\\000\\000\\000\\005hello\\002\\203-\\002.-\\001\\032' > orvex.hlp"
  WORKING_DIRECTORY ${WORK})

orvex_run([=[
log using session, replace
help Regress,
help nosuch
HELPCHK nosuch
display "helpchk " _rc
capture HELPCHK regress
display "found " _rc
shell cp session.log copy.log
display "after the shell"
capture noisily winexec nosuchprog
display "missing " _rc
capture noisily winexec ./orvex.hlp
display "unrunnable " _rc
log close
]=] rc out /q)
expect_eq("help: exit status" "${rc}" "0")
string(REPEAT "-" 79 rule)
expect_contains("help text" "${out}" ". help Regress,\n\nhello\n---\n${rule}\n\n\n. help nosuch")
expect_contains("not found" "${out}" "help for nosuch not found\ntry help contents or search nosuch\n")
expect_contains("HELPCHK silent" "${out}" ". HELPCHK nosuch\nr(198);\n")
expect_contains("HELPCHK of a topic" "${out}" "found 0")
expect_contains("winexec missing" "${out}" "file nosuchprog not found\n\n. display \"missing \" _rc\nmissing 601")
expect_contains("winexec unrunnable" "${out}" "./orvex.hlp is not a Windows executable.\n\n. display \"unrunnable \" _rc\nunrunnable 9000")

file(READ ${WORK}/session.log log)
expect_not_contains("help not logged" "${log}" "hello")
expect_contains("help command logged" "${log}" ". help Regress,")
expect_contains("log reopened after shell" "${log}" "after the shell")
# The copy made by the shell holds the log as it stood, complete and closed.
file(READ ${WORK}/copy.log copy)
expect_contains("copy complete" "${copy}" ". shell cp session.log copy.log")
expect_not_contains("copy ends at the shell" "${copy}" "after the shell")

# What was printed before a shell command comes before the command's own
# output, with standard output a pipe.
orvex_run("display \"first\"\n!echo OUT\n" rc out /q)
expect_contains("shell output in order" "${out}" "first\n\n. !echo OUT\nOUT\n")

# Without a combined help file.
file(REMOVE ${WORK}/orvex.hlp)
orvex_run("help regress\ndisplay _rc\n" rc out /q)
expect_contains("no help file" "${out}" "file orvex.hlp not found\nr(601);")

# Batch mode ignores help, shell and winexec.
file(WRITE ${WORK}/b.do "help regress\nshell touch made\nwinexec touch made\n")
execute_process(COMMAND ${ORVEX} /q /e do b.do WORKING_DIRECTORY ${WORK} RESULT_VARIABLE brc)
expect_eq("batch: exit status" "${brc}" "0")
file(READ ${WORK}/b.log blog)
expect_contains("batch: ignored" "${blog}" ". shell touch made\nrequest ignored due to batch mode")
if(EXISTS ${WORK}/made)
  message(FATAL_ERROR "batch: shell or winexec ran")
endif()
