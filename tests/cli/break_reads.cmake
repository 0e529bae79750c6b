# A Break while a text file is read stops the reader at the last observation
# read whole: no row holds values that were never read, and the count
# printed is the rows kept. A Break while the preserved copy is read back is
# held off until the data are in, then reported; the session goes on. The
# Break is raised by a preloaded library (BREAK_IN_READ) once a given number
# of bytes has been read from the file, so it lands inside the read on any
# machine.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)

set(rows 60000)
file(MAKE_DIRECTORY ${WORK}/tmp)
set(env TEMP=${WORK}/tmp ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=${BREAK_IN_READ})

# The files are written by awk, not by the program under test: a sheet with
# a names line, fixed columns (id in 1-8, y = 2 id in 9-17) and free format.
execute_process(COMMAND awk "BEGIN { print \"id,y,s\"; for (i = 1; i <= ${rows}; i++) printf \"%d,%d,s%d\\n\", i, 2 * i, i }"
  OUTPUT_FILE ${WORK}/big.raw)
execute_process(COMMAND awk "BEGIN { for (i = 1; i <= ${rows}; i++) printf \"%08d%09d\\n\", i, 2 * i }"
  OUTPUT_FILE ${WORK}/fixed.raw)
execute_process(COMMAND awk "BEGIN { for (i = 1; i <= ${rows}; i++) printf \"%8d %6d\\n\", i, 2 * i }"
  OUTPUT_FILE ${WORK}/free.raw)
file(WRITE ${WORK}/fixed.dct "dictionary using fixed {\n  long id %8f\n  long y %9f\n}\n")
file(SIZE ${WORK}/big.raw big_size)
file(SIZE ${WORK}/fixed.raw fixed_size)
file(SIZE ${WORK}/free.raw free_size)

# Runs the session's lines with the Break raised after <at> bytes of the
# files named; checks the Break was reported, the session went on to its
# last line and every row kept is whole.
function(expect_whole_rows what tails at lines check)
  file(WRITE ${WORK}/stdin.txt "set memory 16m\n${lines}\n${check}\ndisplay \"rows \" _N\n")
  time_limit(_limit 60)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} ORVEX_BREAK_FILE=${tails} ORVEX_BREAK_AT=${at}
      ${ORVEX} /q
    WORKING_DIRECTORY ${WORK} INPUT_FILE ${WORK}/stdin.txt
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${_limit})
  set(out "${out}${err}")
  expect_every_assert_tested("${what}" "${out}")
  expect_eq("${what}: exit status" "${rc}" "0")
  expect_contains("${what}: the Break" "${out}" "--Break--\nr(1);")
  expect_not_contains("${what}: a check failed" "${out}" "r(9)")
  if(NOT out MATCHES "\nrows ([0-9]+)\n")
    message(FATAL_ERROR "${what}: no row count in:\n${out}")
  endif()
  set(kept ${CMAKE_MATCH_1} PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
endfunction()

# insheet reads the file through twice (its separator, then its columns)
# before the pass that stores the rows: the Break comes halfway through that.
math(EXPR at "2 * ${big_size} + ${big_size} / 2")
expect_whole_rows("insheet" big.raw ${at} "insheet using big.raw, clear"
  "assert _N > 0 & _N < ${rows}\nassert id == _n & y == 2 * id & s == \"s\" + string(id)")

math(EXPR at "${fixed_size} / 2")
set(check "assert _N > 0 & _N < ${rows}\nassert id == _n & y == 2 * id")
foreach(reader "infix long id 1-8 long y 9-17 using fixed.raw" "infile using fixed.dct")
  expect_whole_rows("${reader}" fixed.raw ${at} "${reader}" "${check}")
  expect_contains("${reader}: the count read" "${out}" "(${kept} observations read)")
endforeach()
# Free format reads blocks of 512 bytes; its lines are 16 bytes long, so the
# Break comes as the first value of a line is read.
math(EXPR at "${free_size} / 1024 * 512")
expect_whole_rows("infile" free.raw ${at} "infile long id long y using free.raw" "${check}")
expect_contains("infile: the count read" "${out}" "(${kept} observations read)")
expect_not_contains("infile: no partial observation" "${out}" "(eof not at end of obs)")

# With automatic, the texts read before the Break are in the value label,
# in free format and through a dictionary alike: every row kept decodes to
# its own text.
execute_process(COMMAND awk "BEGIN { for (i = 1; i <= ${rows}; i++) printf \"%8d t%d\\n\", i, i % 5000 }"
  OUTPUT_FILE ${WORK}/texts.raw)
file(WRITE ${WORK}/texts.dct "dictionary using texts {\n  long id %8f\n  long s:lab\n}\n")
file(SIZE ${WORK}/texts.raw texts_size)
math(EXPR at "${texts_size} / 1024 * 512")
set(check "assert _N > 0 & _N < ${rows}\nassert id == _n\ndecode s, gen(d)\nassert d == \"t\" + string(mod(id, 5000))")
foreach(reader "infile long id long s:lab using texts.raw, automatic" "infile using texts.dct, automatic")
  expect_whole_rows("${reader}" texts.raw ${at} "${reader}" "${check}")
  expect_contains("${reader}: the count read" "${out}" "(${kept} observations read)")
endforeach()

# By variable: the values of a, then of b = 2 a, then of c = 3 a. A Break
# while b is read leaves no observation whole, so none is kept; one while c
# is read keeps the observations that c has reached.
foreach(m 1 2 3)
  execute_process(COMMAND awk "BEGIN { for (i = 1; i <= ${rows}; i++) printf \"%d\\n\", ${m} * i }"
    OUTPUT_FILE ${WORK}/bv${m}.raw)
  file(SIZE ${WORK}/bv${m}.raw size${m})
endforeach()
execute_process(COMMAND cat bv1.raw bv2.raw bv3.raw WORKING_DIRECTORY ${WORK} OUTPUT_FILE ${WORK}/bv.raw)
set(byvar "infile long a long b long c using bv.raw, byvariable(${rows})")
math(EXPR at "${size1} + ${size2} / 2")
expect_whole_rows("byvariable, Break in b" bv.raw ${at} "${byvar}" "confirm new variable a b c")
expect_eq("byvariable, Break in b: rows kept" "${kept}" "0")
expect_contains("byvariable, Break in b: the count read" "${out}" "(0 observations read)")
math(EXPR at "${size1} + ${size2} + ${size3} / 2")
expect_whole_rows("byvariable, Break in c" bv.raw ${at} "${byvar}"
  "assert _N > 0 & _N < ${rows}\nassert a == _n & b == 2 * a & c == 3 * a")
expect_contains("byvariable, Break in c: the count read" "${out}" "(${kept} observations read)")

# The preserved copy is read back whole after a Break during restore, and
# after a second Break that lands in the automatic restore at the end of a
# program whose first Break stopped it.
set(make "set obs 200000\ngenerate long id = _n\ngenerate double x = id / 7\nsave other, replace\n")
set(check "assert _N == 200000 & id == _n & x == id / 7")
expect_whole_rows("restore" .tmp 1000000 "${make}preserve\nkeep in 1/2\nrestore" "${check}")
expect_whole_rows("restore of a program" other.dta:.tmp 1000000
  "${make}program define twice\n  preserve\n  keep in 1/2\n  use other, clear\nend\ntwice" "${check}")
