program define myr, rclass
  return scalar N = 5
  return scalar mean = 2.5
  return local name "hello world"
  return local gone "x"
  return local gone
end
myr
return list
display r(N) " " r(mean) " " "`r(name)'" "[`r(gone)']"
return list N name
return list nosuch
return list _all N
return scalar x = 1
return dir
program define ncprog
  display "nclass"
end
ncprog
display r(N)
program define nothing, rclass
  display "ran"
end
nothing
return list
display "[`r(N)']" r(N)
program define adder, rclass
  myr
  return add
  return scalar extra = 1
end
adder
return list
program define cleared, rclass
  return scalar a = 1
  return clear
end
cleared
return list
program define ncl
  return scalar y = 1
end
ncl
program define ecl, eclass
  return local y "z"
end
ecl
program define sprog, sclass
  sreturn local a "one"
  sreturn local b two
end
sprog
sreturn list
display "`s(a)' `s(b)'"
sreturn clear
sreturn list
sreturn local x y
display _result(1)
