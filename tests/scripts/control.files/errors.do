if 1
while 1
if 1 {
  exit 7
  push after
}
push goes-on
#review 1
