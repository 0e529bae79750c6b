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
