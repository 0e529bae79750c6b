* A k x k identity with one element set: "undo name k row col value".
program define undo
    args name k r c v
    matrix `name' = I(`k')
    matrix `name'[`r', `c'] = `v'
end
