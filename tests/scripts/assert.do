* "(null assertion)" is expected: assert x > 0 if 0 selects no observation
do cases, nostop
