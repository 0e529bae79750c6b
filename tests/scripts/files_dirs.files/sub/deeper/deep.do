version 5
version
