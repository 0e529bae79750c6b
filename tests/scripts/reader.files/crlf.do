version 5.01version
version 6
version 4