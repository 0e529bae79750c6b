# A write that passes the process's file-size limit is a full disk: each
# writer reports "insufficient disk space", r(699), leaves the file it was
# replacing as it was (or no file at all), no temporary file behind, and the
# session goes on.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)
# Rows keep their empty fields.
cmake_policy(SET CMP0007 NEW)

# The limit is 2000 blocks of 1024 bytes.
set(limit_bytes 2048000)

# Data of 500000 points: more than 2 MB as text and as a graph file.
set(data "set memory 24m\nset obs 500000\ngenerate double x = _n + 0.123456\ngenerate double y = x * 2\n")

# A log being appended to that has reached the limit already.
string(REPEAT "0123456789abcdef" 128000 full)
# A source of 3 MB for copy.
string(REPEAT "${full}" 1 src)
string(APPEND src "tail\n")

# 100 variables of doubles: 800 bytes an observation, 3000 posts pass 2 MB.
set(names "")
set(values "")
foreach(k RANGE 1 100)
  string(APPEND names " v${k}")
  string(APPEND values " (${k})")
endforeach()
set(posts "local i 0\nwhile `i' < 3000 {\npost h ${values}\nlocal i = `i' + 1\n}\n")

# A package site in a folder, and a record of installed packages of more
# than the limit: adding to it must write a new copy that does not fit.
set(trk "* 00000001\r\n* Do not erase or edit this file\r\n\r\nS http://x\r\nN q.pkg\r\nD 16 Dec 2026\r\nd q ${full}\r\ne\r\n")

# Each row: a name, the commands after the data are made, the file that must
# keep its old text (after "-": the file that must not exist; a results file
# of post keeps what was written before the failed write) and a text of
# the output after the 699. The log fails as output is written, not as a
# command's return code: it is closed with the message. The graph of 500000
# points does not fit in its spill file: it cannot be saved by gphprint.
set(rows
  "outsheet|outsheet using big.txt, replace\n|big.txt|"
  "outfile|outfile using big.raw, replace\n|big.raw|"
  "post|postfile h ${names} using posted, double\n${posts}postclose h\n||post h not found"
  "graph|graph y x, saving(g, replace)\n|g.gph|"
  "gph|program define gg\ngph open, saving(g, replace)\ngraph y x\ngph close\nend\ngg\n|g.gph|"
  "log|log using full, append\ndisplay \"one more line\"\nlog close\n||no log file open"
  "copy|copy src.txt dst.txt, replace\n|dst.txt|"
  "copy_append|copy src.txt dst.txt, append\n|dst.txt|"
  "copy_text|copy src.txt dst.txt, replace text\n|dst.txt|"
  "log_list|log using listed\nlist x in 1/60000\nlog close\n||no log file open"
  "gphprint|graph y x\ngphprint, saving(out.png, replace)\n|out.png|"
  "net|sysdir set KJRPLUS plus\nnet from @DIR@/site\nnet install pk\n|plus/orvex.trk|")

foreach(row ${rows})
  row_fields("${row}" name cmds kept after)
  set(dir ${WORK}/${name})
  string(REPLACE "@DIR@" "${dir}" cmds "${cmds}")
  file(MAKE_DIRECTORY ${dir})
  foreach(f big.txt big.raw g.gph dst.txt out.png)
    file(WRITE ${dir}/${f} "old")
  endforeach()
  file(WRITE ${dir}/site/orvex.toc "v 1\np pk\n")
  file(WRITE ${dir}/site/pk.pkg "v 1\nd pk\nf pk.ado\n")
  file(WRITE ${dir}/site/pk.ado "program define pk\nend\n")
  file(WRITE ${dir}/plus/orvex.trk "${trk}")
  if(kept AND NOT kept MATCHES "^-")
    file(READ ${dir}/${kept} before)
  endif()
  file(WRITE ${dir}/full.log "${full}")
  file(WRITE ${dir}/src.txt "${src}")
  file(WRITE ${dir}/stdin.txt "${data}${cmds}display \"still \" \"here\"\n")
  time_limit(_limit 100)
  execute_process(COMMAND sh -c "ulimit -f 2000 && exec \"$0\" /q" ${ORVEX}
    WORKING_DIRECTORY ${dir}
    INPUT_FILE ${dir}/stdin.txt
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${_limit})
  set(out "${out}${err}")
  expect_eq("${name}: exit status" "${rc}" "0")
  if(name MATCHES "^log")
    # The message starts a line of its own, wherever the log filled up.
    expect_contains("${name}: message" "${out}" "\ninsufficient disk space\n")
  elseif(name STREQUAL "post")
    # The results file keeps its last finished write, and says how much.
    expect_contains("${name}: message" "${out}" "insufficient disk space\n(note: file posted.dta holds ")
  else()
    expect_contains("${name}: message" "${out}" "insufficient disk space\nr(699);")
  endif()
  expect_contains("${name}: the session goes on" "${out}" "still here")
  if(after)
    expect_contains("${name}: afterwards" "${out}" "${after}")
  endif()
  if(kept MATCHES "^-(.*)")
    if(EXISTS ${dir}/${CMAKE_MATCH_1})
      message(FATAL_ERROR "${name}: ${CMAKE_MATCH_1} was left behind")
    endif()
  elseif(kept)
    file(READ ${dir}/${kept} text)
    if(NOT text STREQUAL before)
      message(FATAL_ERROR "${name}: ${kept} was changed")
    endif()
  endif()
  if(EXISTS ${dir}/plus/next.trk)
    message(FATAL_ERROR "${name}: next.trk was left behind")
  endif()
  file(GLOB temps RELATIVE ${dir} ${dir}/*~)
  expect_eq("${name}: temporary files left" "${temps}" "")
endforeach()
