* cd and chdir change the working directory; relative names follow it
quietly cd sub
do inner
quietly cd ..
quietly chdir sub\deeper
run deep
quietly cd "../.."
capture noisily cd nosuch
error _rc - 170
capture noisily cd sub extra
error _rc - 198
capture noisily pwd x
error _rc - 198
* sysdir set stores a directory behind a keyword of the ado path
capture noisily sysdir set ORVEX /x
error _rc - 198
capture noisily sysdir set personal /x
error _rc - 111
capture noisily sysdir set PERSONAL
error _rc - 198
capture noisily sysdir set PERSONAL sub extra
error _rc - 198
capture noisily sysdir set 9x sub
error _rc - 198
capture noisily sysdir list x
error _rc - 198
capture noisily sysdir show
error _rc - 198
sysdir set PERSONAL "my dir"
mine
sysdir set PERSONAL sub\deeper\
deep
