* Blocks, if, else and typed while loops
if 1 { push one}
if 0 { push two}
#review 1
if 1 {
  push "three }"
}
#review 1
if 0 {
  exit
  display 1/0
  if 1 {
    push never
  }
}
else {
  push else-ran
}
#review 1
if 1 {
  if 0 {
    push no
  }
  push outer
}
else {
  push else-skipped
}
#review 1
local x a
if "`x'" == "b" {
  push wrong
}
else if "`x'" == "a" {
  push right
}
#review 1
capture {
  push before
  exit 5
  push after
}
local r = _rc
push rc `r'
#review 2
local i 0
while `i' < 3 {
  local i = `i' + 1
  push pass `i'
}
#review 3
while `i' < 5 { local i = `i' + 1}
while 0 {
  push never
}
push i `i'
#review 1
local k 0
while `k' < 1 {
  local k = `k' + 1
  do inner
}
program define countto
  local n 0
  while `n' < `1' {
    local n = `n' + 1
  }
  push counted `n'
end
countto 4
#review 1
program drop countto
program dir
do errors, nostop
