local j 0
while `j' < 1 {
  local j = `j' + 1
  program list 0while 1while
}
