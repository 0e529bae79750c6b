* gphprint needs a graph; its options are checked before anything prints.
input x
1
end
capture noisily gphprint
assert _rc == 650
capture program drop drawit
program define drawit
    gph open
    gph line 1000 1000 20000 30000
    gph close
end
drawit
capture noisily gphprint, rx(0)
assert _rc == 198
capture noisily gphprint, thickness(1a)
assert _rc == 198
capture noisily gphprint, copies(0)
assert _rc == 198
