# Helpers shared by the command-line tests.
include(${CMAKE_CURRENT_LIST_DIR}/time_limit.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# An assert run with no observations tests nothing and says "(null
# assertion)": every run of the program below fails on it, as the script
# runner does, so that a check meant as one always checks.
function(expect_every_assert_tested what text)
  string(FIND "${text}" "(null assertion)" _at)
  if(NOT _at EQUAL -1)
    message(FATAL_ERROR "${what}: an assert ran with no observations and tested nothing "
                        "(\"(null assertion)\" in the output)\n${text}")
  endif()
endfunction()

# orvex_run(<stdin text> <result var> <output var> args...)
function(orvex_run input rc_var out_var)
  file(WRITE ${WORK}/stdin.txt "${input}")
  time_limit(_limit 60)
  execute_process(COMMAND ${ORVEX} ${ARGN}
    WORKING_DIRECTORY ${WORK}
    INPUT_FILE ${WORK}/stdin.txt
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err TIMEOUT ${_limit})
  expect_every_assert_tested("orvex ${ARGN}" "${_out}${_err}")
  set(${rc_var} ${_rc} PARENT_SCOPE)
  set(${out_var} "${_out}${_err}" PARENT_SCOPE)
endfunction()

# orvex_do(<name> <do-file text> <result var> <log var> NAME=value...):
# writes <name>.do and runs it in batch mode with the environment given; the
# log is the batch log followed by what the program printed.
function(orvex_do name body rc_var log_var)
  file(WRITE ${WORK}/${name}.do "${body}")
  file(REMOVE ${WORK}/${name}.log)
  time_limit(_limit 60)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ARGN} ${ORVEX} /q /e do ${name}.do
    WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err TIMEOUT ${_limit})
  set(_log "")
  if(EXISTS ${WORK}/${name}.log)
    file(READ ${WORK}/${name}.log _log)
  endif()
  expect_every_assert_tested(${name} "${_log}${_out}${_err}")
  set(${rc_var} ${_rc} PARENT_SCOPE)
  set(${log_var} "${_log}${_out}${_err}" PARENT_SCOPE)
endfunction()

# row_fields(<row> <var>...): the fields of a table row, split at "|", into
# the variables named, in order; empty fields are kept.
cmake_policy(SET CMP0007 NEW)
function(row_fields row)
  string(REPLACE "|" ";" _fields "${row}")
  set(_at 0)
  foreach(_var ${ARGN})
    list(GET _fields ${_at} _value)
    set(${_var} "${_value}" PARENT_SCOPE)
    math(EXPR _at "${_at} + 1")
  endforeach()
endfunction()

function(expect_eq what got want)
  if(NOT "${got}" STREQUAL "${want}")
    message(FATAL_ERROR "${what}: got [${got}], want [${want}]")
  endif()
endfunction()

function(expect_contains what text part)
  string(FIND "${text}" "${part}" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "${what}: [${part}] not found in:\n${text}")
  endif()
endfunction()

function(expect_not_contains what text part)
  string(FIND "${text}" "${part}" _at)
  if(NOT _at EQUAL -1)
    message(FATAL_ERROR "${what}: [${part}] unexpectedly found in:\n${text}")
  endif()
endfunction()

# Byte-exact search in a file (file(READ) drops carriage returns).
function(expect_file_bytes what file part)
  file(READ ${file} _hex HEX)
  string(HEX "${part}" _want)
  string(FIND "${_hex}" "${_want}" _at)
  math(EXPR _odd "${_at} % 2")
  if(_at EQUAL -1 OR _odd EQUAL 1)
    message(FATAL_ERROR "${what}: [${part}] not found in ${file}")
  endif()
endfunction()
