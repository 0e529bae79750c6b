* a web name is parsed and fetched through the web client
capture noisily do http://127.0.0.1:1/x.do
error _rc - 677
capture noisily do ftp://127.0.0.1/x.do
error _rc - 671
capture noisily do http://127.0.0.1:123456/x.do
error _rc - 670
capture noisily do http://127.0.0.1:80x.do
error _rc - 669
set checksum off
capture noisily run http://127.0.0.1:1/x.do
error _rc - 677
set checksum on
* local names
capture noisily do nosuch
error _rc - 601
capture noisily do "no such.do"
error _rc - 601
set prefix sub
do inner
capture noisily do http://127.0.0.1:1/x.do
error _rc - 677
set prefix
