# Helpers shared by the command-line tests.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# orvex_run(<stdin text> <result var> <output var> args...)
function(orvex_run input rc_var out_var)
  file(WRITE ${WORK}/stdin.txt "${input}")
  execute_process(COMMAND ${ORVEX} ${ARGN}
    WORKING_DIRECTORY ${WORK}
    INPUT_FILE ${WORK}/stdin.txt
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err TIMEOUT 60)
  set(${rc_var} ${_rc} PARENT_SCOPE)
  set(${out_var} "${_out}${_err}" PARENT_SCOPE)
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
