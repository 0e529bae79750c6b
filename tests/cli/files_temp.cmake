# Temporary files live in a directory private to the user, and the
# instance's marker file is erased when the program ends.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)

execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)

# Runs the program with TEMP and TMPDIR set as given.
function(run_with temp tmpdir rc_var out_var)
  file(WRITE ${WORK}/stdin.txt "version\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TEMP=${temp} TMPDIR=${tmpdir} ${ORVEX} /q
    WORKING_DIRECTORY ${WORK}
    INPUT_FILE ${WORK}/stdin.txt
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err TIMEOUT 60)
  set(${rc_var} ${_rc} PARENT_SCOPE)
  set(${out_var} "${_out}${_err}" PARENT_SCOPE)
endfunction()

function(expect_private_and_holding dir want)
  if(NOT IS_DIRECTORY ${dir})
    message(FATAL_ERROR "${dir} was not made")
  endif()
  execute_process(COMMAND stat -c %a ${dir} OUTPUT_VARIABLE mode OUTPUT_STRIP_TRAILING_WHITESPACE)
  expect_eq("mode of ${dir}" "${mode}" "700")
  file(GLOB left RELATIVE ${dir} ${dir}/*)
  expect_eq("files left in ${dir}" "${left}" "${want}")
endfunction()

set(tmp ${WORK}/tmp)
set(priv ${tmp}/orvex-${uid})
file(MAKE_DIRECTORY ${tmp})

# A normal session leaves nothing behind.
run_with(${tmp} /nonexistent rc out)
expect_eq("exit status" "${rc}" "0")
expect_contains("ran" "${out}" "version 6.0")
expect_private_and_holding(${priv} "")

# A marker left by a copy that ended abnormally keeps its number taken; the
# new copy takes the next number and erases only its own marker.
file(WRITE ${priv}/OV_000000.tmp "x")
run_with(${tmp} /nonexistent rc out)
expect_eq("exit status" "${rc}" "0")
expect_private_and_holding(${priv} "OV_000000.tmp")

# A TEMP that cannot be used gives way to TMPDIR.
set(tmp2 ${WORK}/tmp2)
file(MAKE_DIRECTORY ${tmp2})
run_with(${WORK}/missing ${tmp2} rc out)
expect_eq("exit status" "${rc}" "0")
expect_private_and_holding(${tmp2}/orvex-${uid} "")
