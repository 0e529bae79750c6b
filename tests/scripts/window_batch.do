* The window family in batch mode: each request is noted and ignored
window stopbox stop "Stopped"
window stopbox rusure "Sure?" "Really"
window menu append popout sysmenu Analysis
wmenu clear
sysmenu
window manage forward results
subwin minimize
printgr
capture window stopbox stop
display _rc
* doedit is no request of the windows alone: a web name is refused here too
capture noisily doedit http://example.com/a.do
display _rc
