* sort: its syntax, and sorting without variables
capture sort
error _rc - 100
capture sort x
error _rc - 111
capture sort x if 1
error _rc - 111
set obs 3
capture sort x
error _rc - 111
capture sort in 1/2
error _rc - 100
* The shuffle seed that sort uses is a setting of its own.
query sortseed
error r(sortseed) - 1001
set sortseed 12345
query sortseed
error r(sortseed) - 12345
