* myargs first second ...: the first two words by args and the first token
* by gettoken, with what follows it, in r().
program define myargs, rclass
    args first second
    gettoken head tail : 0, parse(" ,")
    return local first "`first'"
    return local second "`second'"
    return local head "`head'"
    return local tail "`tail'"
end
