* merge_messages: what merge prints when types differ and when it refuses
quietly {
    set obs 2
    generate int id = _n
    generate int w = _n
    save m, replace
    drop _all
    set obs 3
    generate long id = _n
    generate long w = 100000
    generate str2 t = "a"
    sort id
    save u, replace
    generate str2 k = "a"
    sort t
    save unsorted, replace
    drop _all
    set obs 2
    generate str3 id = "a"
    sort id
    save ustr, replace
    rename id j
    save nokey, replace
    use m, clear
}
merge using u
use m, clear
version 4
merge using u
version 6
use m, clear
generate t = 1
merge using u
use m, clear
sort id
merge id using ustr
merge id using unsorted
merge w using u
sort w
merge w using u
sort id
merge id using nokey
