* A do-file whose last line has no line end runs that line too.
do open.do
check "$lastline" == "ran"
