* Defines a helper, then fails while loading: neither program stays.
program define badhelp
    display "helper"
end
global _bad 1
program define badload
    display "never"
end
