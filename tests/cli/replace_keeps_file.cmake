# Every writer given replace keeps the file it replaces: a file the user
# may not write is refused with 603 and left as it was; a symbolic link
# stays a link and its file gets the new contents; a file with a second
# name gets them under both names; another user's file that the user may
# write, in a folder where it may not be renamed over (the sticky bit), is
# written in place and stays its owner's with its mode. As root the program
# runs as nobody, so root's files are another user's; without root only
# the user's own files (links) are tried.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../as_other_user.cmake)
if(as_user_skipped)
  return()
endif()

# Each writer: the file it writes, the command that opens it with replace
# (NAME stands for the file) and the commands that finish it.
set(writers save outsheet outfile postfile log graph labels copy)
set(file_save save.dta)
set(open_save "save NAME, replace")
set(file_outsheet sheet.txt)
set(open_outsheet "outsheet using NAME, replace")
set(file_outfile out.raw)
set(open_outfile "outfile using NAME, replace")
set(file_postfile post.dta)
set(open_postfile "postfile h fresh using NAME, replace")
set(then_postfile "post h (1)\ncapture postclose h\n")
set(file_log run.log)
set(open_log "log using NAME, replace")
set(then_log "display \"fresh\"\ncapture log close\n")
set(file_graph plot.gph)
set(open_graph "graph fresh x, saving(NAME, replace)")
set(file_labels labels.do)
set(open_labels "label save fresh using NAME, replace")
set(file_copy copied.txt)
set(open_copy "copy source.txt NAME, replace")

# The cases, each a folder of the same length of name (a log shows its
# name): ref holds each writer's file written new, to compare sizes with.
set(cases hln sln)
if(uid STREQUAL "0")
  list(APPEND cases rdo stk)
endif()

set(top ${place}/cases)
file(MAKE_DIRECTORY ${top}/ref ${top}/hln ${top}/sln/real)
file(WRITE ${top}/source.txt "fresh\n")
foreach(w ${writers})
  # A file with a second name, and a link to a file of mode 0640.
  file(WRITE ${top}/hln/${file_${w}} "old-bytes\n")
  file(CREATE_LINK ${top}/hln/${file_${w}} ${top}/hln/second-${file_${w}})
  file(WRITE ${top}/sln/real/${file_${w}} "old-bytes\n")
  file(CHMOD ${top}/sln/real/${file_${w}} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)
  file(CREATE_LINK real/${file_${w}} ${top}/sln/${file_${w}} SYMBOLIC)
endforeach()
give(${top})
if(uid STREQUAL "0")
  # Root's files: read-only ones in a folder every user may write, and ones
  # every user may write in a folder every user may write but only a
  # file's owner may rename or erase in.
  file(MAKE_DIRECTORY ${top}/rdo ${top}/stk)
  foreach(w ${writers})
    file(WRITE ${top}/rdo/${file_${w}} "old-bytes\n")
    file(CHMOD ${top}/rdo/${file_${w}} PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
    file(WRITE ${top}/stk/${file_${w}} "old-bytes\n")
    file(CHMOD ${top}/stk/${file_${w}} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ GROUP_WRITE
      WORLD_READ WORLD_WRITE)
  endforeach()
  execute_process(COMMAND chmod 0777 ${top}/rdo)
  execute_process(COMMAND chmod 1777 ${top}/stk)
endif()

set(cmds [=[
set obs 3
generate x = _n
generate fresh = x * x
generate str5 s = "fresh"
label define fresh 1 "fresh"
]=])
foreach(c ref ${cases})
  foreach(w ${writers})
    string(REPLACE "NAME" "${c}/${file_${w}}" open "${open_${w}}")
    if(c STREQUAL "ref")
      string(REPLACE ", replace" "" open "${open}")
    endif()
    string(APPEND cmds "capture noisily ${open}\ndisplay \"rc ${w} ${c} \" _rc\n${then_${w}}")
  endforeach()
endforeach()
run_in(${top} "${cmds}" "" out)

# Every failing check is gathered, so that one run shows every writer and
# case that goes wrong.
set(failures "")
function(check what got want)
  if(NOT "${got}" STREQUAL "${want}")
    set(failures "${failures}\n  ${what}: got [${got}], want [${want}]" PARENT_SCOPE)
  endif()
endfunction()
function(file_facts path out_var)
  execute_process(COMMAND stat -c "%u %a %h" ${path} OUTPUT_VARIABLE got OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${out_var} "${got}" PARENT_SCOPE)
endfunction()
# Whether a file holds the new contents: the size of the same writer's new
# file, the word fresh and none of the old bytes.
function(contents path w out_var)
  set(got "old bytes gone")
  file(READ ${path} hex HEX)
  string(FIND "${hex}" "6f6c642d6279746573" at_old)
  if(NOT at_old EQUAL -1)
    set(got "old bytes there")
  endif()
  string(FIND "${hex}" "6672657368" at_new)
  if(at_new EQUAL -1)
    string(APPEND got ", no new bytes")
  endif()
  file(SIZE ${path} size)
  file(SIZE ${top}/ref/${file_${w}} want)
  if(NOT size EQUAL want)
    string(APPEND got ", ${size} bytes, not ${want}")
  endif()
  set(${out_var} "${got}" PARENT_SCOPE)
endfunction()

string(FIND "${out}" "\nrc copy ref 0" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the new files were not all written:\n${out}")
endif()
foreach(w ${writers})
  set(f ${file_${w}})
  foreach(c ${cases})
    # The line the display printed, not the command echoed.
    string(FIND "${out}" "\nrc ${w} ${c} " at)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${out}" ${at} 40 line)
    string(REGEX MATCH "^rc [a-z]+ [a-z]+ [0-9]+" line "${line}")
    if(c STREQUAL "rdo")
      check("${w}, root's read-only file: code" "${line}" "rc ${w} rdo 603")
      file(READ ${top}/rdo/${f} text)
      check("${w}, root's read-only file: contents" "${text}" "old-bytes\n")
      file_facts(${top}/rdo/${f} facts)
      check("${w}, root's read-only file: owner, mode, names" "${facts}" "0 444 1")
    else()
      check("${w}, ${c}: code" "${line}" "rc ${w} ${c} 0")
    endif()
    if(c STREQUAL "stk")
      contents(${top}/stk/${f} ${w} got)
      check("${w}, root's shared file in a sticky folder: contents" "${got}" "old bytes gone")
      file_facts(${top}/stk/${f} facts)
      check("${w}, root's shared file in a sticky folder: owner, mode, names" "${facts}" "0 666 1")
    elseif(c STREQUAL "hln")
      contents(${top}/hln/${f} ${w} got)
      check("${w}, hard link: contents" "${got}" "old bytes gone")
      contents(${top}/hln/second-${f} ${w} got)
      check("${w}, hard link: contents under the second name" "${got}" "old bytes gone")
      file_facts(${top}/hln/${f} facts)
      string(REGEX MATCH "[0-9]+$" facts "${facts}")
      check("${w}, hard link: names" "${facts}" "2")
    elseif(c STREQUAL "sln")
      set(kind "a link")
      if(NOT IS_SYMLINK ${top}/sln/${f})
        set(kind "no link")
      endif()
      check("${w}, symbolic link: still a link" "${kind}" "a link")
      contents(${top}/sln/real/${f} ${w} got)
      check("${w}, symbolic link: contents of its file" "${got}" "old bytes gone")
      file_facts(${top}/sln/real/${f} facts)
      string(REGEX MATCH "[0-7]+ [0-9]+$" facts "${facts}")
      check("${w}, symbolic link: mode of its file" "${facts}" "640 1")
    endif()
  endforeach()
endforeach()

# Onto root's shared file in the sticky folder, a save in place followed by
# one that passes the file-size limit (40 blocks of 512 bytes): the second
# fails and leaves the first one's file, its owner's with its mode.
if(uid STREQUAL "0")
  file(WRITE ${top}/stk/big.dta "old-bytes\n")
  file(CHMOD ${top}/stk/big.dta PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ GROUP_WRITE
    WORLD_READ WORLD_WRITE)
  run_in(${top} [=[
set obs 3
generate x = _n
save ref/big.dta
save stk/big.dta, replace
set obs 20000
generate double z = _n * 1.5
save stk/big.dta, replace
]=] 40 out)
  string(REGEX MATCHALL "r\\([0-9]+\\);" codes "${out}")
  check("saves in place, the second past the size limit: codes" "${codes}" "r(699);")
  file(SIZE ${top}/stk/big.dta size)
  file(SIZE ${top}/ref/big.dta want)
  check("saves in place, the second past the size limit: the first one's file" "${size}" "${want}")
  file_facts(${top}/stk/big.dta facts)
  check("saves in place, the second past the size limit: owner, mode, names" "${facts}" "0 666 1")
endif()

if(NOT "${place}" STREQUAL "${WORK}")
  file(REMOVE_RECURSE ${place})
endif()
if(failures)
  message(FATAL_ERROR "writers with replace:${failures}\n\nThe session:\n${out}")
endif()
