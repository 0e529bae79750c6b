# gphprint from the console: PDF pages, metafile, SVG and PNG files, the
# printer reached through lp started from an argument vector (a stand-in lp
# records what it was given), lp's refusal, and a program directory
# without the render module.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)
# The temporary files go to a folder of the test's own: a name in the shared
# one is taken by the next session that starts once this one has ended.
file(MAKE_DIRECTORY ${WORK}/tmp)
set(ENV{TEMP} ${WORK}/tmp)

file(WRITE ${WORK}/graph.do [=[
capture program drop drawit
program define drawit
    gph open
    gph pen 2
    gph box 1000 1000 20000 30000 2
    gph text 10000 16000 0 0 a graph
    gph close
end
drawit
]=])

function(expect_metafile file)
  file(READ ${file} _key LIMIT 4 HEX)
  expect_eq("placeable key of ${file}" "${_key}" "d7cdc69a")
endfunction()

function(expect_pages file want)
  file(STRINGS ${file} _pages REGEX "^/Type /Page$")
  list(LENGTH _pages _n)
  expect_eq("pages of ${file}" "${_n}" "${want}")
endfunction()

# A stand-in lp: its arguments one a line, a copy of the file it was given,
# and the exit status of LP_EXIT.
file(MAKE_DIRECTORY ${WORK}/bin)
file(WRITE ${WORK}/bin/lp [=[#!/bin/sh
: > lp_args.txt
for a in "$@"; do printf '%s\n' "$a" >> lp_args.txt; last=$a; done
cp "$last" lp_got.pdf
exit ${LP_EXIT:-0}
]=])
file(CHMOD ${WORK}/bin/lp PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(path PATH=${WORK}/bin:$ENV{PATH})

# Files: one PDF page a copy; a name ending in .wmf (any case) a metafile,
# and nothing printed; the SVG and PNG pictures of the copy settings.
orvex_do(files "do graph.do\ngphprint, saving(g.pdf) copies(3)\ngphprint, saving(x.WMF)\ngphprint, saving(g.svg)\ngphprint, saving(g.png)\n" rc log ${path})
expect_eq("files: exit status" "${rc}" "0")
expect_pages(${WORK}/g.pdf 3)
expect_metafile(${WORK}/x.WMF)
file(READ ${WORK}/g.svg svg)
expect_contains("svg size" "${svg}" "<svg width=\"150.00mm\" height=\"100.00mm\"")
expect_contains("svg viewBox" "${svg}" "viewBox=\"0 0 1800 1200\"")
file(READ ${WORK}/g.png png_head LIMIT 8 HEX)
expect_eq("png signature" "${png_head}" "89504e470d0a1a0a")
if(EXISTS ${WORK}/lp_args.txt)
  message(FATAL_ERROR "a file print reached lp")
endif()

# The printer: lp gets the title and the PDF as separate words, the PDF has
# one page a copy, and the temporary file is gone afterwards.
orvex_do(printer "do graph.do\ngphprint, copies(2)\n" rc log ${path})
expect_eq("printer: exit status" "${rc}" "0")
file(STRINGS ${WORK}/lp_args.txt args LENGTH_MINIMUM 1)
list(LENGTH args n)
expect_eq("lp's arguments" "${n}" "4")
list(GET args 0 1 2 options)
list(GET args 3 printed)
expect_eq("lp's options" "${options}" "-s;-t;Orvex graph")
expect_pages(${WORK}/lp_got.pdf 2)
if(EXISTS ${printed})
  message(FATAL_ERROR "the temporary PDF ${printed} was left behind")
endif()

# lp's refusal and a missing lp are failures, not 0. (One observation, so
# that assert evaluates its condition.)
orvex_do(refused "set obs 1\ndo graph.do\ncapture noisily gphprint\nassert _rc == 693\n" rc log ${path} LP_EXIT=3)
expect_eq("refused: exit status" "${rc}" "0")
expect_contains("refused" "${log}" "lp refused it (exit status 3)")
orvex_do(nolp "set obs 1\ndo graph.do\ncapture noisily gphprint\nassert _rc == 693\n" rc log PATH=${WORK}/nowhere)
expect_eq("no lp: exit status" "${rc}" "0")
expect_contains("no lp" "${log}" "lp could not be started")

# printgr outside batch mode (commands read from standard input) prints
# through lp as Print Graph does, and a refusal is its return code.
function(run_typed input rc_var out_var)
  set(ORVEX ${CMAKE_COMMAND} -E env ${ARGN} ${ORVEX})
  orvex_run("${input}" _rc _out /q)
  set(${rc_var} ${_rc} PARENT_SCOPE)
  set(${out_var} "${_out}" PARENT_SCOPE)
endfunction()
file(REMOVE ${WORK}/lp_args.txt ${WORK}/lp_got.pdf)
run_typed("printgr\nexit, clear\n" rc out ${path})
expect_eq("printgr without a graph: exit status" "${rc}" "0")
if(EXISTS ${WORK}/lp_args.txt)
  message(FATAL_ERROR "printgr without a graph reached lp")
endif()
run_typed("do graph.do\nprintgr\nexit, clear\n" rc out ${path})
expect_eq("printgr: exit status" "${rc}" "0")
expect_pages(${WORK}/lp_got.pdf 1)
run_typed("do graph.do\ncapture printgr\ndisplay \"printgr gave \" _rc\nexit, clear\n" rc out ${path} LP_EXIT=3)
expect_contains("printgr refused" "${out}" "printgr gave 693")

# Without the render module beside the program, metafiles still work and
# PDF output says that the module is missing.
get_filename_component(prog_dir ${ORVEX} DIRECTORY)
file(MAKE_DIRECTORY ${WORK}/nomodule)
file(COPY ${ORVEX} ${prog_dir}/isorvex.60 DESTINATION ${WORK}/nomodule)
set(ORVEX ${WORK}/nomodule/orvex)
orvex_do(nomodule "set obs 1\ndo graph.do\ngphprint, saving(m.wmf)\ncapture noisily gphprint, saving(m.pdf)\nassert _rc == 693\n" rc log)
expect_eq("no module: exit status" "${rc}" "0")
expect_metafile(${WORK}/m.wmf)
expect_contains("no module" "${log}" "orvex_render_qt.so is missing")
if(EXISTS ${WORK}/m.pdf)
  message(FATAL_ERROR "a PDF was written without the module")
endif()
