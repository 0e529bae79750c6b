* _qreg: the iteration log, and the note of a flat optimum
input y
1
2
3
4
100
end
_qreg y
_qreg y in 1/4
