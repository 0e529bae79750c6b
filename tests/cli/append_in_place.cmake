# copy ..., append adds to a file through a copy made beside it; where no
# such copy can be made (a name too long for the copy's, a folder the user
# cannot write, a file the user cannot read) it appends in place, and a
# failure cuts the file back to its old length. save ..., replace onto a
# file the user cannot read replaces it without saying it was not found.
# An append never goes around the file's permissions, owner or links.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)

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
    message(FATAL_ERROR "running as root without setpriv: the permission cases cannot be run")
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

# A name of 250 bytes: the copy's name would pass the limit of 255.
string(REPEAT "n" 246 long)
set(long "${long}.txt")
set(dir ${place}/long)
file(MAKE_DIRECTORY ${dir})
file(WRITE ${dir}/src.txt "added\n")
file(WRITE ${dir}/${long} "old\n")
give(${dir})
run_in(${dir} "copy src.txt ${long}, append\n" "" out)
expect_not_contains("long name: no failure" "${out}" "r(603)")
file(READ ${dir}/${long} text)
expect_eq("long name: appended" "${text}" "old\nadded\n")

# The same append that passes the file-size limit (40 blocks) is cut back.
string(REPEAT "0123456789abcdef" 4096 big)
file(WRITE ${dir}/src.txt "${big}")
run_in(${dir} "copy src.txt ${long}, append\n" 40 out)
expect_contains("long name, limit: message" "${out}" "r(699);")
file(READ ${dir}/${long} text)
expect_eq("long name, limit: cut back" "${text}" "old\nadded\n")

# A file appended in place to itself gets its old bytes once, not the bytes
# being added as well, which would grow it until the disk is full.
file(WRITE ${dir}/${long} "old\n")
run_in(${dir} "copy ${long} ${long}, append\n" 40 out)
expect_not_contains("long name, onto itself: no failure" "${out}" "r(")
file(READ ${dir}/${long} text)
expect_eq("long name, onto itself: doubled" "${text}" "old\nold\n")

# A writable file in a folder the user cannot write; a file the user can
# write but not read.
set(dir ${place}/ro)
file(MAKE_DIRECTORY ${dir}/folder ${dir}/rw)
file(WRITE ${dir}/src.txt "added\n")
file(WRITE ${dir}/folder/t.txt "old\n")
file(WRITE ${dir}/rw/w.txt "old\n")
file(WRITE ${dir}/rw/d.dta "not data\n")
give(${dir})
file(CHMOD ${dir}/folder DIRECTORY_PERMISSIONS OWNER_READ OWNER_EXECUTE GROUP_READ
  GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(CHMOD ${dir}/folder/t.txt PERMISSIONS OWNER_READ OWNER_WRITE)
file(CHMOD ${dir}/rw/w.txt ${dir}/rw/d.dta PERMISSIONS OWNER_WRITE)
run_in(${dir} [=[
copy src.txt folder/t.txt, append
copy src.txt rw/w.txt, append
set obs 3
generate x = _n
save rw/d, replace
]=] "" out)
expect_not_contains("read-only folder: no failure" "${out}" "r(")
expect_not_contains("unreadable file: no note" "${out}" "not found")
file(READ ${dir}/folder/t.txt text)
expect_eq("read-only folder: appended" "${text}" "old\nadded\n")
file(READ ${dir}/rw/w.txt text)
expect_eq("unreadable file: appended, not replaced" "${text}" "old\nadded\n")
run_in(${dir} "use rw/d\ndisplay \"sum \" x[1] + x[2] + x[3]\n" "" out)
expect_contains("unreadable file: replaced by save" "${out}" "sum 6")

# An append keeps the file it adds to and goes no further than the user's
# own right to write it: a read-only file of the user's own is refused and
# left alone; a file with a second name is added to under both names.
function(owner_mode path out_var)
  execute_process(COMMAND stat -c "%u %a" ${path} OUTPUT_VARIABLE got OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${out_var} "${got}" PARENT_SCOPE)
endfunction()
set(dir ${place}/keep)
file(MAKE_DIRECTORY ${dir})
file(WRITE ${dir}/src.txt "added\n")
file(WRITE ${dir}/ro.txt "old\n")
file(WRITE ${dir}/one.txt "old\n")
give(${dir})
file(CREATE_LINK ${dir}/one.txt ${dir}/two.txt)
file(CHMOD ${dir}/ro.txt PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
owner_mode(${dir}/ro.txt ro_before)
run_in(${dir} "copy src.txt ro.txt, append\ncopy src.txt one.txt, append\n" "" out)
expect_contains("read-only file: refused" "${out}" "file ro.txt could not be opened\nr(603);")
file(READ ${dir}/ro.txt text)
expect_eq("read-only file: unchanged" "${text}" "old\n")
owner_mode(${dir}/ro.txt ro_after)
expect_eq("read-only file: owner and mode kept" "${ro_after}" "${ro_before}")
file(READ ${dir}/two.txt text)
expect_eq("hard link: the other name sees the append" "${text}" "old\nadded\n")
execute_process(COMMAND stat -c %h ${dir}/one.txt OUTPUT_VARIABLE links OUTPUT_STRIP_TRAILING_WHITESPACE)
expect_eq("hard link: still two names" "${links}" "2")

# Another user's files in a folder every user may write (no sticky bit):
# one the appending user may not write is refused, one everybody may write
# is appended to and stays its owner's, with its mode. As root the program
# runs as nobody, so the files of root are another user's.
if(uid STREQUAL "0")
  set(dir ${place}/shared)
  file(MAKE_DIRECTORY ${dir})
  file(WRITE ${dir}/src.txt "added\n")
  give(${dir})
  file(WRITE ${dir}/theirs.txt "old\n")
  file(WRITE ${dir}/open.txt "old\n")
  file(CHMOD ${dir}/theirs.txt PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  file(CHMOD ${dir}/open.txt PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ GROUP_WRITE WORLD_READ WORLD_WRITE)
  file(CHMOD ${dir} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_WRITE
    GROUP_EXECUTE WORLD_READ WORLD_WRITE WORLD_EXECUTE)
  run_in(${dir} "copy src.txt theirs.txt, append\ncopy src.txt open.txt, append\n" "" out)
  expect_contains("another user's 0644 file: refused" "${out}" "file theirs.txt could not be opened\nr(603);")
  file(READ ${dir}/theirs.txt text)
  expect_eq("another user's 0644 file: unchanged" "${text}" "old\n")
  owner_mode(${dir}/theirs.txt got)
  expect_eq("another user's 0644 file: still theirs" "${got}" "0 644")
  file(READ ${dir}/open.txt text)
  expect_eq("another user's 0666 file: appended" "${text}" "old\nadded\n")
  owner_mode(${dir}/open.txt got)
  expect_eq("another user's 0666 file: still theirs, same mode" "${got}" "0 666")
endif()

if(NOT "${place}" STREQUAL "${WORK}")
  file(REMOVE_RECURSE ${place})
endif()
