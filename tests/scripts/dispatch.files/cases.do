version
version 5.01
version
version 6
version 10
version 7
su
SU
summarizes
r version
qui version
n version
exit 7
version
