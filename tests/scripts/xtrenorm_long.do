* xtrenorm_long: random-effects fits of panels of 1,500 observations, whose
* likelihoods lie far below the smallest double (ln L near -900 for the
* binary models, -3,200 for the counts): each panel's node products are
* summed scaled by their largest, so no panel is raised to the floor.
program define near
    * near value reference tolerance: absolute difference
    assert abs(`1' - `2') < `3'
end
set obs 9000
gen long id = int((_n - 1)/1500) + 1
gen one = 1
matrix b0 = (0, 0, 0)

* Six panels that repeat the same 1,500 observations: no panel effect, and
* the likelihood is highest at rho 0, the pooled fit, which the fits reach
* at the bound of _atanrho (-14), where the panel effect is absent. In R:
*   n <- 1:9000; i <- (n - 1) %% 1500 + 1
*   xa <- ((i*7) %% 11)/5 - 1; ua <- ((i*37) %% 101 + .5)/101
*   ya <- ua < .5 + .3*xa; yca <- (i*13) %% 7 + floor(2*(xa + 1))
*   glm(ya ~ xa, binomial(L)); glm(yca ~ xa, poisson)   (epsilon 1e-14)
* probit: ll -5527.26335206, xa .831924289814, _cons .00138523453343
* logit:  ll -5527.39549316, xa 1.3554232037, _cons .00200224136549
* Poisson: ll -19263.1332341, xa .436402037245, _cons 1.49687267495
* The program's lngamma() is below the exact ln y! by about 1.6e-10
* (lngamma(5) - ln(24) = -1.58e-10), which adds 1.3e-6 over the 9,000 counts
* to the Poisson likelihood: its tolerance is 3e-6.
gen double i = mod(_n - 1, 1500) + 1
gen double xa = mod(i*7, 11)/5 - 1
gen double ua = (mod(i*37, 101) + .5)/101
gen double ya = ua < .5 + .3*xa
gen double yca = mod(i*13, 7) + int(2*(xa + 1))
program define pooled
    * pooled model y ll_pooled b_xa b_cons tolerance_ll
    _XTRENORM `2' xa, i(id) w(one) b(b0) `1' quad(12) nolog
    assert e(N_cd) == .
    near e(ll) `3' `6'
    near _b[xa] `4' 1e-7
    near _b[_cons] `5' 1e-7
    near _b[_atanrho] -14 1e-9
end
pooled probit ya -5527.26335206 .831924289814 .00138523453343 1e-6
pooled logit ya -5527.39549316 1.3554232037 .00200224136549 1e-6
pooled poisson yca -19263.1332341 .436402037245 1.49687267495 3e-6

* Six panels with small effects: an interior maximum. The 12-point
* likelihood computed as above, maximized by Nelder-Mead from three starts
* and Newton's method on its numerical derivatives:
*   x1 = ((n*7) %% 11)/5 - 1; u = ((n*37) %% 101 + .5)/101
*   eff = ((id*5) %% 6 - 2.5)/60; yb = u < .5 + .3*x1 + .6*eff
* probit: ll -5572.042300174, x1 .80231719159, _cons .00215188309, a -6.7386427
* logit:  ll -5572.394106657, x1 1.30480662469, _cons .00310795087, a -5.7578339
gen double x1 = mod(_n*7, 11)/5 - 1
gen double u = (mod(_n*37, 101) + .5)/101
gen double eff = (mod(id*5, 6) - 2.5)/60
gen double yb = u < .5 + .3*x1 + .6*eff
program define inner
    * inner model ll b_x1 b_cons a
    _XTRENORM yb x1, i(id) w(one) b(b0) `1' quad(12) nolog
    assert e(N_cd) == .
    near e(ll) `2' 1e-6
    near _b[x1] `3' 1e-5
    near _b[_cons] `4' 1e-5
    near _b[_atanrho] `5' 1e-3
end
inner probit -5572.042300174 .80231719159 .00215188309 -6.7386427
inner logit -5572.394106657 1.30480662469 .00310795087 -5.7578339
