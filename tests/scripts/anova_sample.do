* anova draws its sample once: an if-condition drawn at random picks the
* same observations in every pass over the data, so the fit is the fit on
* the marked sample, with and without a constant, weighted or not.
program define same
    args got want
    assert abs(`got' - (`want')) <= 1e-9 * max(1, abs(`want'))
end

* drawn "model" "weights and options": the fit with the sample drawn by
* uniform() < .9 under a seed is the fit on the same draws kept in u.
program define drawn
    args model opts
    set seed 5150
    gen byte u = uniform() < .9
    quietly count if u
    local n = r(N)
    quietly anova `model' if u `opts'
    local rss = e(rss)
    local mss = e(mss)
    local N = e(N)
    set seed 5150
    quietly anova `model' if uniform() < .9 `opts'
    same e(rss) `rss'
    same e(mss) `mss'
    assert e(N) == `N'
    assert e(sample) == u
    quietly count if e(sample)
    assert r(N) == `n'
    drop u
end

quietly set obs 400
gen int g = 1 + mod(_n, 4)
gen double w = 1 + mod(_n, 7)
gen double xs = 3 + mod(_n * 13, 17) / 4
gen double y = g + .5 * xs + mod(_n * 7, 11) / 3

drawn "y g" "[aw=w]"
drawn "y g" "[fw=w]"
drawn "y g" "[aw=w], noconstant"
drawn "y g" ", noconstant"
drawn "y g" ""
drawn "y g xs g*xs" "[aw=w], continuous(xs)"

* Under analytic weights e(N) counts the observations drawn.
set seed 5150
gen byte u = uniform() < .9
quietly count if u
local n = r(N)
set seed 5150
quietly anova y g if uniform() < .9 [aw=w]
assert e(N) == `n'
