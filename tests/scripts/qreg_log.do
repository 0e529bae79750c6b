* _qreg: the iteration log, the note of a flat optimum, and the note of a
* fit stopped by the iteration limit
input y
1
2
3
4
100
end
_qreg y
_qreg y in 1/4
_qreg y, iterate(1)
