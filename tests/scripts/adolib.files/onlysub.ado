* Defines a program of another name only.
program define othersub
    display "other"
end
