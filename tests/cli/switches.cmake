# Start-up switches: only the leading words that begin with "/" are switches.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)

foreach(bad /k9 /d3 /d801 /z /g12 /kx /o)
  orvex_run("" rc out ${bad} /q)
  expect_contains("refused ${bad}" "${out}" "Invalid option in File-Properties")
  if(rc EQUAL 0)
    message(FATAL_ERROR "${bad} was accepted")
  endif()
endforeach()

foreach(good /k10 /K1000 /m2 /d4 /d800 /g1 /o5 /x /$ /bq)
  orvex_run("exit\n" rc out ${good} /q /e)
  expect_not_contains("accepted ${good}" "${out}" "Invalid option")
endforeach()

# /K1000 gives a data area of 1,024,000 bytes.
orvex_run("exit\n" rc out /K1000)
expect_contains("data area" "${out}" "1000K bytes allocated to data")

# A word after the first command word is not a switch.
file(WRITE ${WORK}/s.do "version\n")
orvex_run("" rc out /q /e do ${WORK}/s.do /k9)
expect_eq("switch-like argument" "${rc}" "0")

# Interactive: banner, notes, prompt, echo, and the end of input ends the session.
orvex_run("version\n" rc out)
expect_eq("interactive exit status" "${rc}" "0")
expect_contains("banner" "${out}" "Orvex 6.0")
expect_contains("notes" "${out}" "Notes:\n      1.  (/k### option) 1024K bytes allocated to data\n      2.  Floating-point coprocessor support included\n")
expect_contains("prompt and output" "${out}" ". version\nversion 6.0\n")

# The banner's lines are the identification lines that about prints.
orvex_run("about\n" rc out)
string(REGEX MATCH "^\n([^\n]+\n[^\n]+\n[^\n]+\n)\n" banner "${out}")
if(NOT CMAKE_MATCH_1)
  message(FATAL_ERROR "the banner is not three lines: ${out}")
endif()
expect_contains("about repeats the banner" "${out}" ". about\n${CMAKE_MATCH_1}Total physical memory")

# Linux spellings: a leading "-" word is a switch, never a command word.
foreach(help -h --help)
  orvex_run("version\n" rc out ${help})
  expect_eq("${help}: exit status" "${rc}" "0")
  expect_contains("${help}: switches" "${out}" "  /e, -e ")
  expect_contains("${help}: do-file form" "${out}" "orvex /e do analysis.do\n")
  expect_not_contains("${help}: no session" "${out}" "Notes:")
endforeach()
orvex_run("version\n" rc out --version)
expect_eq("--version: exit status" "${rc}" "0")
expect_eq("--version: the line" "${out}" "Orvex 6.0\n")
foreach(bad -z --verbose - --)
  orvex_run("version\n" rc out /q ${bad} -e)
  expect_eq("${bad}: exit status" "${rc}" "2")
  expect_contains("${bad}: message" "${out}" "unknown switch ${bad} ")
  expect_not_contains("${bad}: no session" "${out}" "version 6.0")
endforeach()
# Each "-" switch means its "/" form, refusals included.
foreach(bad -k9 -d801 -s)
  orvex_run("" rc out ${bad} -q)
  expect_contains("refused ${bad}" "${out}" "Invalid option in File-Properties")
  expect_eq("${bad}: exit status" "${rc}" "1")
endforeach()
orvex_run("exit\n" rc out -K1000)
expect_contains("-K1000" "${out}" "1000K bytes allocated to data")
file(WRITE ${WORK}/dash.do "display \"ran \" \"`0'\"\n")
orvex_run("" rc out -q -e do dash.do -h)
expect_eq("-q -e: exit status" "${rc}" "0")
file(READ ${WORK}/dash.log log)
expect_contains("-q -e: batch log, -h after the command word" "${log}" "\nran -h")
expect_not_contains("-q -e: no banner" "${log}" "Notes:")
