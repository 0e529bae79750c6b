# Runs one script test: orvex /q /e do SCRIPT in a fresh WORKDIR.
include(${CMAKE_CURRENT_LIST_DIR}/time_limit.cmake)
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
get_filename_component(_dir ${SCRIPT} DIRECTORY)
get_filename_component(_name ${SCRIPT} NAME_WE)
# Fixtures of the script: a folder named after it beside the do-file.
if(EXISTS ${_dir}/${_name}.files)
  file(COPY ${_dir}/${_name}.files/ DESTINATION ${WORKDIR})
endif()
# Shared helper programs, found along the ado path from the working folder.
file(GLOB _lib ${_dir}/lib/*.ado)
if(_lib)
  file(COPY ${_lib} DESTINATION ${WORKDIR})
endif()
time_limit(_limit 100)
execute_process(
  COMMAND ${ORVEX} /q /e do ${SCRIPT}
  WORKING_DIRECTORY ${WORKDIR}
  RESULT_VARIABLE _rc
  OUTPUT_VARIABLE _out ERROR_VARIABLE _err
  TIMEOUT ${_limit})
if(NOT EXISTS ${WORKDIR}/${_name}.log)
  message(FATAL_ERROR "no log ${_name}.log was written (exit ${_rc})\n${_out}${_err}")
endif()
file(READ ${WORKDIR}/${_name}.log _log)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "exit status ${_rc}\n--- log ---\n${_log}\n${_err}")
endif()
# assert with no observations tests nothing and says "(null assertion)": a
# check meant as one fails here, unless a comment line of the script names
# that message as expected.
string(FIND "${_log}" "(null assertion)" _null)
if(NOT _null EQUAL -1)
  file(STRINGS ${SCRIPT} _expected REGEX "^[ \t]*\\*.*\\(null assertion\\)")
  if(NOT _expected)
    message(FATAL_ERROR "an assert ran with no observations and tested nothing "
                        "(\"(null assertion)\" in the log)\n--- log ---\n${_log}")
  endif()
endif()
if(EXISTS ${_dir}/${_name}.log)
  file(READ ${_dir}/${_name}.log _want)
  string(REPLACE "\r\n" "\n" _got "${_log}")
  string(REPLACE "\r\n" "\n" _want "${_want}")
  if(NOT _got STREQUAL _want)
    file(WRITE ${WORKDIR}/${_name}.got "${_got}")
    execute_process(COMMAND diff -u ${_dir}/${_name}.log ${WORKDIR}/${_name}.got
                    OUTPUT_VARIABLE _diff)
    message(FATAL_ERROR "log differs from ${_name}.log:\n${_diff}")
  endif()
endif()
