# Runs one script test: orvex /q /e do SCRIPT in a fresh WORKDIR.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
get_filename_component(_dir ${SCRIPT} DIRECTORY)
get_filename_component(_name ${SCRIPT} NAME_WE)
# Fixtures of the script: a folder named after it beside the do-file.
if(EXISTS ${_dir}/${_name}.files)
  file(COPY ${_dir}/${_name}.files/ DESTINATION ${WORKDIR})
endif()
execute_process(
  COMMAND ${ORVEX} /q /e do ${SCRIPT}
  WORKING_DIRECTORY ${WORKDIR}
  RESULT_VARIABLE _rc
  OUTPUT_VARIABLE _out ERROR_VARIABLE _err
  TIMEOUT 100)
if(NOT EXISTS ${WORKDIR}/${_name}.log)
  message(FATAL_ERROR "no log ${_name}.log was written (exit ${_rc})\n${_out}${_err}")
endif()
file(READ ${WORKDIR}/${_name}.log _log)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "exit status ${_rc}\n--- log ---\n${_log}\n${_err}")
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
