* debugbuf: nothing printed in batch mode enters the Results ring
display "some output"
debugbuf
