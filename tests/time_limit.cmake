# Time limits of the test scripts. Each limit is written for the normal
# build; the sanitizer build does the same work several times slower and
# passes TIME_SCALE, by which every limit is stretched.
if(NOT TIME_SCALE)
  set(TIME_SCALE 1)
endif()

# time_limit(<var> <seconds>): the limit of a step given for the normal build.
function(time_limit var seconds)
  math(EXPR _scaled "${seconds} * ${TIME_SCALE}")
  set(${var} ${_scaled} PARENT_SCOPE)
endfunction()
