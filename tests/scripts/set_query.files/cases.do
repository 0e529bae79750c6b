set help orvex.hlp
query
set l 90
set d linesize 60
set d linesize 79
set v
set vir on
set t 5
set m 5
set s 5
set o 5
set matsize 0
set matsize 5
set matsize 40000
set textsize -5
set more 5
set bmat on
set beep maybe later
set log width 80
set log width
set log linesize 100
set type str12
set type str81
query
set memory 2m
set memory -512
set memory 50
set memory -4g
set memory 1m
set maxvar 100
set help
set prefix
set httpproxyhost "proxy.example.org"
set httpproxyport 3128
set httpproxy on
query
set obs 10
set memory 2m
query born
query junk
