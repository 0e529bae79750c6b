* Ordered fits whose likelihood has no maximum say so with code 430, even
* where the gains have become too small for the tolerances to see.
* Four groups (dummies x2-x5, which make up the cut points' constant; x5 is
* dropped): groups x3 and x4 have no outcome 1, groups x2 and x5 no
* outcome 3. Raising the index of groups x3 and x4 and the upper cut point
* together raises every one of their probabilities and leaves the others',
* so the likelihood rises without end (quasi-separation).
insheet using groups.csv, comma double clear
capture ologit yo x1 x2 x3 x4 x5
assert _rc == 430
capture oprobit yo x1 x2 x3 x4 x5
assert _rc == 430

* The same data less groups x3 and x4 that the cut points set apart: a
* maximum, reached with code 0.
capture oprobit yo x1 x2 x5 if x3 == 0 & x4 == 0
assert _rc == 0
