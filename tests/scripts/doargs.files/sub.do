push `0'|`1'|`2'
#review 1
