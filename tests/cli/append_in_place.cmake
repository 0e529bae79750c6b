# copy ..., append adds to a file through a copy made beside it; where no
# such copy can be made (a name too long for the copy's, a folder the user
# cannot write, a file the user cannot read) it appends in place, and a
# failure cuts the file back to its old length. save ..., replace onto a
# file the user cannot read replaces it without saying it was not found.
# An append never goes around the file's permissions, owner or links.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../as_other_user.cmake)
if(as_user_skipped)
  return()
endif()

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
# The replaced file keeps its mode, so it is opened to its owner for the
# reading back.
owner_mode(${dir}/rw/d.dta got)
string(REGEX REPLACE "^[0-9]+ " "" got "${got}")
expect_eq("unreadable file: mode kept by save" "${got}" "200")
file(CHMOD ${dir}/rw/d.dta PERMISSIONS OWNER_READ OWNER_WRITE)
run_in(${dir} "use rw/d\ndisplay \"sum \" x[1] + x[2] + x[3]\n" "" out)
expect_contains("unreadable file: replaced by save" "${out}" "sum 6")

# An append keeps the file it adds to and goes no further than the user's
# own right to write it: a read-only file of the user's own is refused and
# left alone; a file with a second name is added to under both names.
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
