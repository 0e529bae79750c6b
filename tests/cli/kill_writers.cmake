# Each writer of a whole file, stopped by SIGKILL at a spread of moments
# while it writes over and over: the file it was writing holds its old
# bytes, the whole new file, or is not there at all, whenever the kill lands.
# An append holds the old bytes followed by whole copies of what was added.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)

# Seconds after the start at which a run is killed: the data take a moment
# to make, and the writes go on until the kill.
set(moments 0.4 0.7 1.1)

set(data "set memory 64m\nset obs 200000\ngenerate double x = _n + 0.123456\ngenerate double y = x * 2\ngenerate double z = x / 3\n")

# A text of 256 kB in lines, the source of the copies.
string(REPEAT "0123456789abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789\n" 3400 src)

# Each row: a name, the commands written again and again, the file they
# write and how it is written: new (erased before each write, so every write
# makes a new name), replace (it holds "old" at the start) or append.
set(rows
  "save|capture erase d.dta\nsave d\n|d.dta|new"
  "save_replace|save r, replace\n|r.dta|replace"
  "outsheet|capture erase s.out\noutsheet x y z using s\n|s.out|new"
  "outfile|capture erase o.raw\noutfile x y z using o\n|o.raw|new"
  "graph|capture erase g.gph\ngraph y x, saving(g)\n|g.gph|new"
  "copy|capture erase c.txt\ncopy src.txt c.txt\n|c.txt|new"
  "copy_text|capture erase t.txt\ncopy src.txt t.txt, text\n|t.txt|new"
  "copy_replace|copy src.txt p.txt, replace\n|p.txt|replace"
  "copy_append|copy src.txt a.txt, append\n|a.txt|append")

# The size of a file and its last bytes in hex.
function(size_and_tail file size_var tail_var)
  file(SIZE ${file} _size)
  set(_from 0)
  if(_size GREATER 256)
    math(EXPR _from "${_size} - 256")
  endif()
  file(READ ${file} _tail OFFSET ${_from} HEX)
  set(${size_var} ${_size} PARENT_SCOPE)
  set(${tail_var} "${_tail}" PARENT_SCOPE)
endfunction()

# Runs the program in dir on the input; with seconds, it is killed then
# (when it has not ended before).
function(run_in dir input)
  file(WRITE ${dir}/stdin.txt "${input}")
  set(_kill "")
  if(ARGN)
    set(_kill timeout -s KILL ${ARGN})
  endif()
  time_limit(_limit 60)
  execute_process(COMMAND ${_kill} ${ORVEX} /q
    WORKING_DIRECTORY ${dir}
    INPUT_FILE ${dir}/stdin.txt
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err TIMEOUT ${_limit})
endfunction()

string(LENGTH "${src}" src_size)
foreach(row ${rows})
  row_fields("${row}" name cmds target how)

  # The whole new file, from a run that is not stopped.
  set(ref ${WORK}/${name}/ref)
  file(MAKE_DIRECTORY ${ref})
  file(WRITE ${ref}/src.txt "${src}")
  run_in(${ref} "${data}${cmds}")
  if(NOT EXISTS ${ref}/${target})
    message(FATAL_ERROR "${name}: the run that is not stopped wrote no ${target}")
  endif()
  size_and_tail(${ref}/${target} whole_size whole_tail)

  # The appends are counted: each one copies the growing file.
  if(how STREQUAL "append")
    set(loop "local i 0\nwhile `i' < 40 {\n${cmds}local i = `i' + 1\n}\n")
  else()
    set(loop "while 1 {\n${cmds}}\n")
  endif()
  foreach(at ${moments})
    set(dir ${WORK}/${name}/${at})
    file(MAKE_DIRECTORY ${dir})
    file(WRITE ${dir}/src.txt "${src}")
    if(NOT how STREQUAL "new")
      file(WRITE ${dir}/${target} "old\n")
    endif()
    run_in(${dir} "${data}${loop}" ${at})
    set(what "${name} killed at ${at} s: ${target}")
    if(NOT EXISTS ${dir}/${target})
      if(NOT how STREQUAL "new")
        message(FATAL_ERROR "${what} is gone")
      endif()
      continue()
    endif()
    size_and_tail(${dir}/${target} size tail)
    file(READ ${dir}/${target} head LIMIT 4)
    if(how STREQUAL "append")
      # "old" and a whole number of copies of the source.
      math(EXPR copies "(${size} - 4) / ${src_size}")
      math(EXPR left "(${size} - 4) % ${src_size}")
      if(NOT head STREQUAL "old\n" OR NOT left EQUAL 0 OR (copies GREATER 0 AND NOT tail STREQUAL whole_tail))
        message(FATAL_ERROR "${what} holds ${size} bytes: not the old file and whole copies of ${src_size} bytes")
      endif()
    elseif(NOT (size EQUAL whole_size AND tail STREQUAL whole_tail))
      if(NOT (how STREQUAL "replace" AND head STREQUAL "old\n" AND size EQUAL 4))
        message(FATAL_ERROR "${what} holds ${size} bytes, neither the old file nor the whole new one of ${whole_size}")
      endif()
    endif()
  endforeach()
endforeach()
