* The last line of this file has no line end.
global lastline ran