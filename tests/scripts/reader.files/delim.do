#delimit ;
version
  5.1 ;
version;
#delimit cr
version /* comment */
ver/* nested /* inner */ still */sion
version /*ab	x*/
