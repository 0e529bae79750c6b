# cd, pwd and sysdir with the home directory standing for drive c:, and
# the file messages of log files.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)

set(home ${WORK}/home)
file(MAKE_DIRECTORY ${home}/sub)
file(REAL_PATH ${WORK} work)
file(REAL_PATH ${home} rhome)
get_filename_component(progdir ${ORVEX} DIRECTORY)
file(REAL_PATH ${progdir} progdir)

# Long paths of deep build directories must not wrap the lines checked.
function(run_home input rc_var out_var)
  file(WRITE ${WORK}/stdin.txt "set display linesize 32000\n${input}")
  time_limit(_limit 60)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env HOME=${home} ${ORVEX} /q
    WORKING_DIRECTORY ${WORK}
    INPUT_FILE ${WORK}/stdin.txt
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err TIMEOUT ${_limit})
  set(${rc_var} ${_rc} PARENT_SCOPE)
  set(${out_var} "${_out}${_err}" PARENT_SCOPE)
endfunction()

run_home("pwd\ncd c:\\\ncd\ncd c:/sub\nchdir ..\ncd d:\\data\nsysdir\n" rc out)
expect_eq("exit status" "${rc}" "0")
expect_contains("pwd" "${out}" "${work}\n")
expect_contains("c: is home" "${out}" ". cd c:\\\n${rhome}\n\n. cd\n${rhome}\n")
expect_contains("sub of home" "${out}" "${rhome}/sub\n")
expect_contains("other drives" "${out}" "unable to change to d:\\data\nr(170);")
expect_contains("ORVEX" "${out}" "   ORVEX:  ${progdir}/\n")
expect_contains("UPDATES" "${out}" " UPDATES:  ${progdir}/ado/updates/\n")
expect_contains("SITE" "${out}" "    SITE:  ${progdir}/ado/site/\n")
expect_contains("KJRPLUS" "${out}" " KJRPLUS:  ${rhome}/ado/kjrplus/\n")
expect_contains("PERSONAL" "${out}" "PERSONAL:  ${rhome}/ado/personal/\n")
expect_contains("OLDPLACE" "${out}" "OLDPLACE:  ${rhome}/ado/\n")

# File messages: an existing file without replace, and the notes of replace
# and append on missing files.
run_home("log using out\nlog close\nlog using out\nlog using new, replace\nlog close\nlog using more, append\nlog close\n" rc out)
expect_eq("exit status" "${rc}" "0")
expect_contains("exists" "${out}" "file ${work}/out.log already exists\nr(602);")
expect_contains("replace" "${out}" "(Note: file ${work}/new.log not found)\n")
expect_contains("append" "${out}" "(Note: file ${work}/more.log not found)\n")
if(NOT EXISTS ${WORK}/new.log OR NOT EXISTS ${WORK}/more.log)
  message(FATAL_ERROR "replace and append did not create their files")
endif()
