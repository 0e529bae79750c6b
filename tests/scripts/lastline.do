* A do-file whose last line has no line end runs that line too.
do open.do
assert "$lastline" == "ran"
