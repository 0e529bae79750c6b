* copy, cp, mkdir and checksum on local files. The checksums are those that
* the POSIX cksum utility prints for the same bytes.
checksum abc.txt
check r(checksum) == 1219131554 & r(filelen) == 3 & r(version) == 1
check _result(1) == 1 & _result(2) == 3 & _result(3) == 1219131554
checksum using lines.txt
check r(checksum) == 4292679421 & r(filelen) == 7

* save writes the .sum beside nothing but the current directory
checksum abc.txt, save
confirm file abc.sum
capture checksum abc.txt, save
check _rc == 602
checksum abc.txt, save replace
checksum abc.txt, saving(other.sum)
capture checksum abc.txt, saving(other.sum)
check _rc == 602
checksum abc.txt, saving(other.sum, replace)
capture checksum abc.txt, replace
check _rc == 198
capture checksum abc.txt, saving(x.sum) save
check _rc == 198
capture checksum none.txt
check _rc == 601

* copy: one name is not enough, an existing target needs replace or append
capture copy abc.txt
check _rc == 198
copy abc.txt two.txt
checksum two.txt
check r(checksum) == 1219131554
capture copy lines.txt two.txt
check _rc == 602
checksum two.txt
check r(filelen) == 3
copy abc.txt two.txt, append
checksum two.txt
check r(checksum) == 482040547 & r(filelen) == 6
cp lines.txt two.txt, replace
checksum two.txt
check r(checksum) == 4292679421
capture copy abc.txt three.txt, nonsense
check _rc == 198
capture copy none.txt three.txt
check _rc == 601

* text rewrites every line end as CR LF, the last one included
copy lines.txt crlf.txt, text
checksum crlf.txt
check r(checksum) == 1386430808 & r(filelen) == 10
capture copy lines.txt crlf.txt, text
check _rc == 602

* mkdir
mkdir newdir
copy abc.txt newdir/abc.txt
confirm file newdir/abc.txt
capture mkdir newdir
check _rc == 693
* the .sum of a file elsewhere goes to the current directory
copy abc.txt newdir/xyz.txt
checksum newdir/xyz.txt, save
confirm file xyz.sum
capture confirm file newdir/xyz.sum
check _rc == 601
mkdir newdir2/, public
capture mkdir
check _rc == 198
