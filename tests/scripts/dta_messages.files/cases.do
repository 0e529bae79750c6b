* dta_messages: what use, save and describe using print
use r104
save mine
save mine
save mine, replace
save fresh, replace
use r106b, clear
generate byte new = 1
use r104
use r104, clear
describe using r108b
describe using r108b, short nodate
use bad, clear
use xp, clear
use nosuch, clear
save http://localhost/x.dta
