do crlf
do delim
