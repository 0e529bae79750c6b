do sub a "b c"
run sub x
#review 1
