display "a" "b"
display "a", "b"
display "a",, "b"
display 1/3
display %9.2f 1/3
display = 2+3
display -5
display .
display _dup(3) "ab"
display _char(65) _char(66)
display _char(0)
display _char(256)
display _skip(401)
display _skip(-1)
display "x" _skip(3) "y" _skip "z" _skip(0) "w"
display _column(10) "x"
display "a", _column(5) "b"
display _col(3) "x" _col(2) "y"
display %~7s "ab" "|"
display %-6s "ab" "|"
display %3s "abcdef"
display %9s 5
display %4.0f 3 %4.0f 4
display %-9.2f 1 "|"
display _column
display _dup
display %9.2z 1
display %~8.2f 1
display "no closing quote
display `"compound "quoted" text"'
display in red "x" "y"
display in purple "x"
display in
display "a" _newline "b"
display "a" _n(2) "b"
display _dup(2) _newline "c"
display _quote "q" _quote
display "a" _continue
display "b"
display "Name: " _request(name)
display "[$name]"
scalar s = 3
display s*2
version 2.1
quietly display "shown under quietly"
version 6
quietly display "not shown"
display "done"
