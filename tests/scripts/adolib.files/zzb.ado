* zzb: keeps its arguments in the global ZZB
program define zzb
    global ZZB "`1' `2'"
end
