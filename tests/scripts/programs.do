program define hi
  version
  push `0'|`1'|`2'
end
hi "a b" `"c "d" e"'
#review 1
program dir
program list hi
program drop hi
program dir
