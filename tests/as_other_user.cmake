# Runs the program as a user other than the owner of the files it works on,
# for the cases where permissions decide: included by a command-line test
# after cli_common.cmake. It sets as_user (the command prefix, empty when
# not run as root), place (the folder of the cases) and uid, and defines
# give, run_in and owner_mode. A test returns at once when it sets
# as_user_skipped (the user cannot run the program here).
set(as_user_skipped FALSE)

# Permissions bind a user other than root: as root, the program runs as
# nobody (setpriv), on files and folders given to nobody. Nobody may not
# reach the build (a checkout in a folder only its owner may enter), so the
# program and the cases' folders are copied into a folder made for them in
# the system's temporary folder.
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
set(as_user "")
set(place ${WORK})
if(uid STREQUAL "0")
  find_program(SETPRIV setpriv)
  if(NOT SETPRIV)
    message("test skipped: running as root without setpriv, no other user can be taken")
    set(as_user_skipped TRUE)
    return()
  endif()
  set(as_user ${SETPRIV} --reuid=65534 --regid=65534 --clear-groups)
  execute_process(COMMAND mktemp -d -t orvex-as-nobody.XXXXXX
    OUTPUT_VARIABLE place OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE made)
  if(NOT made EQUAL 0 OR NOT IS_DIRECTORY "${place}")
    message(FATAL_ERROR "no folder could be made in the temporary folder for the permission cases")
  endif()
  file(CHMOD ${place} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  get_filename_component(prog_dir ${ORVEX} DIRECTORY)
  file(COPY ${ORVEX} ${prog_dir}/isorvex.60 DESTINATION ${place}/bin)
  get_filename_component(prog_name ${ORVEX} NAME)
  set(ORVEX ${place}/bin/${prog_name})
  # Check first that nobody can start the copy there: a temporary folder
  # that nobody may enter either leaves nothing to test.
  file(WRITE ${place}/check.txt "display \"reach\" \"able\"\n")
  execute_process(COMMAND ${as_user} ${ORVEX} /q WORKING_DIRECTORY ${place}
    INPUT_FILE ${place}/check.txt RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(FIND "${out}${err}" "reachable" at)
  if(at EQUAL -1)
    file(REMOVE_RECURSE ${place})
    message("test skipped: nobody cannot run the program copied to ${place} "
            "(the temporary folder is closed to other users): ${rc} ${out}${err}")
    set(as_user_skipped TRUE)
    return()
  endif()
endif()
function(give path)
  if(uid STREQUAL "0")
    execute_process(COMMAND chown -R 65534:65534 ${path})
  endif()
endfunction()

# Runs the commands in the folder dir (as the user above, under a file-size
# limit of blocks of 512 bytes when given).
function(run_in dir cmds limit out_var)
  file(WRITE ${dir}/stdin.txt "${cmds}display \"still \" \"here\"\n")
  set(ulimit "")
  if(limit)
    set(ulimit "ulimit -f ${limit} && ")
  endif()
  time_limit(_limit 60)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TEMP=${place}/tmp
    ${as_user} sh -c "${ulimit}exec \"$0\" /q" ${ORVEX}
    WORKING_DIRECTORY ${dir} INPUT_FILE ${dir}/stdin.txt
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${_limit})
  expect_eq("${dir}: exit status" "${rc}" "0")
  expect_contains("${dir}: the session goes on" "${out}${err}" "still here")
  set(${out_var} "${out}${err}" PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY ${place}/tmp)
file(CHMOD ${place}/tmp DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_WRITE GROUP_EXECUTE WORLD_READ WORLD_WRITE WORLD_EXECUTE)
file(CHMOD ${place} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The owner's number and the octal mode of a file, as "uid mode".
function(owner_mode path out_var)
  execute_process(COMMAND stat -c "%u %a" ${path} OUTPUT_VARIABLE got OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${out_var} "${got}" PARENT_SCOPE)
endfunction()
