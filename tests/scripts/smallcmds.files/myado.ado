*! version 1.0.0  a test command
*!second stamp
program define myado
  *! indented: not a stamp
  display "hello"
end
*!
*
