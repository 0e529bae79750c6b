* Messages of the text data commands
insheet using names.csv
insheet using names.csv
insheet using mixed.txt, clear
infile a b c using short, clear
infile str80 s n using long, clear
infile using nodict, clear
infile using badcol, clear
infile using eof, clear
infile using badfmt, clear
infile using strlab, clear
