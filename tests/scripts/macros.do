global a b
global b hello
push $$a ${a}y \$a \\$a
#review 1
local x 5
push `x'`x' [`y'] $S_OS
#review 1
