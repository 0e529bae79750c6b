do cases, nostop
