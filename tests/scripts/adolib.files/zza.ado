* zza: runs zzb, itself an ado-file, before it defines its own program
zzb loadtime arg
program define zza
    global ZZA "`1' `2'"
end
