# Bad input: every refusal prints its text and returns its code; nothing hangs.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)

# A do-file line longer than a command line ends the do-file with a failure.
string(REPEAT "x" 19000 long)
file(WRITE ${WORK}/long.do "version\n* ${long}\nversion\n")
orvex_run("" rc out /q /e do long.do)
if(rc EQUAL 0)
  message(FATAL_ERROR "an over-long line reported success")
endif()
file(READ ${WORK}/long.log log)
expect_contains("too long" "${log}" "input too long")

# A do-file that ends inside a program definition.
file(WRITE ${WORK}/unended.do "program define p\n version\n")
orvex_run("" rc out /q /e do unended.do)
# Return codes above 255 show as exit status 255.
expect_eq("unexpected end" "${rc}" "255")
file(READ ${WORK}/unended.log log)
expect_contains("message" "${log}" "unexpected end of file")

# Nesting past the limit.
file(WRITE ${WORK}/self.do "do self\n")
orvex_run("" rc out /q /e do self.do)
expect_eq("nesting" "${rc}" "255")
file(READ ${WORK}/self.log log)
expect_contains("limit message" "${log}" "system limit exceeded - see manual")

# Unterminated quotes and comments end with the line or the file.
file(WRITE ${WORK}/quote.do "push \"abc\n#review 1\nversion /* never closed\nversion\n")
orvex_run("" rc out /q /e do quote.do)
expect_eq("unterminated" "${rc}" "0")
file(READ ${WORK}/quote.log log)
expect_contains("quote kept" "${log}" "1 \"abc")

# A log that cannot be opened.
orvex_run("log using /nonexistent/dir/x\n" rc out /q)
expect_contains("log not opened" "${out}" "could not be opened\nr(603);")

# A macro that refers to itself.
orvex_run("global x \\$x\npush $x\n" rc out /q)
expect_contains("too many macros" "${out}" "too many macros\nr(920);")

# exit with an expression.
file(WRITE ${WORK}/exit.do "exit 5\nversion\n")
orvex_run("" rc out /q /e do exit.do)
expect_eq("exit code" "${rc}" "5")

# A NUL inside an input line joins nothing: "12", NUL, "34" is one token
# that reads as no number, so the line is asked for again, from a do-file
# as from the keyboard.
set(nul_lines [=[input x y\n12\00034 5\n7 8\nend\nassert _N == 1 & x == 7 & y == 8\ndisplay "checked"\n]=])
execute_process(COMMAND printf "${nul_lines}" OUTPUT_FILE ${WORK}/nul.do)
orvex_run("" rc out /q /e do nul.do)
expect_eq("NUL in a do-file line" "${rc}" "0")
file(READ ${WORK}/nul.log log)
expect_contains("NUL in a do-file line" "${log}" "'12?34' cannot be read as a number\n")
expect_contains("NUL in a do-file line: checked" "${log}" "\nchecked\n")
time_limit(_limit 60)
execute_process(COMMAND ${ORVEX} /q WORKING_DIRECTORY ${WORK} INPUT_FILE ${WORK}/nul.do
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${_limit})
expect_eq("NUL in a typed line" "${rc}" "0")
expect_contains("NUL in a typed line" "${out}" "'12?34' cannot be read as a number\n")
expect_not_contains("NUL in a typed line: a check failed" "${out}" "r(")
expect_contains("NUL in a typed line: checked" "${out}" "\nchecked\n")
