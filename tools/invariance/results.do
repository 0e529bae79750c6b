* Invariance check: estimators with every variance kind, tables, graphs and
* the random-number state, every number printed in %21x so that a change in
* the last bit shows. Run in batch mode by compare.sh with two programs.
version 6.0
set more off

* showe [names]: e(b), the lower triangle of e(V), e(N) and the named e() scalars
program define showe
    tempname b V
    capture matrix `b' = e(b)
    if _rc == 0 {
        local k = colsof(`b')
        capture matrix `V' = e(V)
        local hasv = _rc == 0
        local i 1
        while `i' <= `k' {
            display "b`i' " %21x `b'[1,`i']
            local j 1
            while `hasv' & `j' <= `i' {
                display "V`i'_`j' " %21x `V'[`i',`j']
                local j = `j' + 1
            }
            local i = `i' + 1
        }
    }
    display "e(N) " %21x e(N)
    while "`1'" != "" {
        display "e(`1') " %21x e(`1')
        mac shift
    }
end

* showr [names]: the named r() scalars
program define showr
    while "`1'" != "" {
        display "r(`1') " %21x r(`1')
        mac shift
    }
end

* showv var: the sum and variance of a variable, then the variable dropped
program define showv
    quietly summarize `1'
    display "`1' " %21x r(N) " " %21x r(sum) " " %21x r(Var)
    drop `1'
end

* showm name: every element of a matrix
program define showm
    local r = rowsof(`1')
    local c = colsof(`1')
    local i 1
    while `i' <= `r' {
        local j 1
        while `j' <= `c' {
            display "`1'[`i',`j'] " %21x `1'[`i',`j']
            local j = `j' + 1
        }
        local i = `i' + 1
    }
end

* showg file: the bytes of a saved graph by their checksum and length
program define showg
    checksum `1'.gph
    display "gph `1' " %21x r(checksum) " " %21x r(filelen)
end

set seed 20261216
set obs 150
gen double x1 = invnorm(uniform())
gen double x2 = uniform()
gen double x3 = x1 * x2 + invnorm(uniform()) / 2
gen int g = int((_n - 1) / 6) + 1
gen int s = 1 + mod(_n, 3)
gen int w = 1 + int(uniform() * 3)
gen int wg = 1 + mod(g, 3)
gen double pw = 0.5 + uniform()
gen double y = 1 + x1 - x2 + invnorm(uniform())
gen byte yb = y > 1
gen byte yo = 1 + (y > 0) + (y > 1.5) + (y > 2.5)
gen double z1 = x1 + invnorm(uniform()) / 3
gen double t = -ln(uniform()) * exp(-0.5 * x1) + 0.01
gen byte d = uniform() > 0.25
gen double t0 = cond(_n < 20, t / 3, 0)
gen double o = x2 / 10
gen double yc = max(y, 0)
gen double yu = min(y, 2.5)

* linear regression: every variance kind and weight
regress y x1 x2
showe r2 F rss mss df_r rmse ll
_predict double p
showv p
_predict double r, residuals
showv r
_predict double sp, stdp
showv sp
test x1 = x2
showr F p df df_r
regress y x1 x2, robust
showe r2 F
regress y x1 x2, cluster(g)
showe r2 F N_clust
regress y x1 x2, hc2
showe F
regress y x1 x2, hc3
showe F
regress y x1 x2 [aw=w]
showe r2 F rss
regress y x1 x2 [fw=w]
showe r2 F rss
regress y x1 x2 [pw=pw]
showe r2 F
regress y x1 x2 [iw=w]
showe r2 F rss
regress y x1 x2 [aw=pw], robust
showe F
regress y x1 x2 [fw=w], cluster(g)
showe F N_clust
regress y x1 x2 (z1 x2)
showe r2 F rss
regress y x1 x2 (z1 x2), cluster(g)
showe F N_clust
regress y x1 x2 (z1 x2) [aw=w], robust
showe F
regress y x1 x2 if s != 2, robust score(sc)
showe F
showv sc

* logit and probit
logit yb x1 x2
memory
showe ll ll_0 chi2 r2_p
_predict double p
showv p
logit, nocoef tabulate
logit yb x1 x2, robust score(sc)
memory
showe ll chi2
showv sc
logit yb x1 x2, cluster(g)
memory
showe ll chi2 N_clust
logit yb x1 x2 [fw=w]
memory
showe ll ll_0 chi2
logit yb x1 x2 [pw=pw]
memory
showe ll chi2
logit yb x1 x2 [aw=pw]
memory
showe ll chi2
logit yb x1 x2 [iw=w]
memory
showe ll chi2
logit yb x1 x2, offset(o)
memory
showe ll chi2
probit yb x1 x2
memory
showe ll ll_0 chi2 r2_p
_predict double p
showv p
probit yb x1 x2, robust
memory
showe ll
probit yb x1 x2 [pw=pw], cluster(g)
memory
showe ll N_clust
probit yb x1 x2 [fw=w]
memory
showe ll
test x1
showr chi2 p df

* ordered and multinomial
ologit yo x1 x2
memory
showe ll ll_0 chi2
ologit yo x1 x2, robust score(s0 s1 s2 s3)
memory
showe ll
showv s0
showv s1
showv s2
showv s3
ologit yo x1 x2 [fw=w], cluster(g)
memory
showe ll N_clust
ologit yo x1 x2 [pw=pw]
memory
showe ll
oprobit yo x1 x2
memory
showe ll ll_0 chi2
oprobit yo x1 x2 [aw=w], robust
memory
showe ll
mlogit yo x1 x2
memory
showe ll ll_0 chi2
mlogit yo x1 x2, robust basecategory(2)
memory
showe ll
mlogit yo x1 x2 [fw=w], cluster(g)
memory
showe ll N_clust
mlogit yo x1 [pw=pw]
memory
showe ll
constraint define 1 [1]x2 = [2]x2
mlogit yo x1 x2, constraints(1)
memory
showe ll

* conditional logit
clogit yb x1 x2, group(g)
memory
showe ll ll_0 chi2
clogit yb x1 x2 [fw=wg], group(g)
memory
showe ll chi2
clogit yb x1, group(g) offset(o)
memory
showe ll
clogit yb x1 x2 if g < 20, strata(g)
memory
showe ll

* proportional hazards
cox t x1 x2, dead(d)
memory
showe ll ll_0 chi2
cox t x1 x2, dead(d) efron
memory
showe ll chi2
cox t x1 x2, dead(d) exactp
memory
showe ll chi2
cox t x1 x2, dead(d) exactm
memory
showe ll chi2
cox t x1 x2, dead(d) robust
memory
showe ll
cox t x1 x2, dead(d) cluster(g)
memory
showe ll N_clust
cox t x1 x2 [fw=w], dead(d) strata(s)
memory
showe ll
cox t x1 x2 [pw=pw], dead(d) t0(t0)
memory
showe ll
cox t x1 x2, dead(d) mgale(m) esr(e*) schoenfeld(h*) scaledsch(c*)
memory
showe ll
showv m
showv e1
showv e2
showv h1
showv c2

* censored normal
tobit yc x1 x2, ll(0)
memory
showe ll ll_0 chi2
tobit yc x1 x2 [fw=w], ll(0) ul(2.5)
memory
showe ll
tobit yu x1 x2 [aw=w], ul(2.5)
memory
showe ll
gen byte cens = yc == 0
cnreg yc x1 x2, censored(cens)
memory
showe ll

* quantiles and robust weights
_qreg y x1 x2, quantile(.5)
showr sum_adev N q
display %21x _b[x1] " " %21x _b[x2] " " %21x _b[_cons]
_qreg y x1 x2 [aw=w], quantile(.25)
showr sum_adev
display %21x _b[x1] " " %21x _b[x2] " " %21x _b[_cons]
_qreg y x1 x2, quantile(.9)
showr sum_adev
display %21x _b[x1] " " %21x _b[x2] " " %21x _b[_cons]
gen byte one = 1
quietly regress y x1 x2
_predict double e, resid
_huber e one
showe
_huber e one, group(g)
showe
_huber e one [pw=pw]
showe
drop e

* survey variance
quietly regress y x1 x2
_predict double e, resid
matrix rb = e(b)
matrix rV = e(V)
matrix b = rb
matrix V = rV
estimates post b V
_robust e [pw=pw], strata(s) psu(g)
showe N_clust
showr N N_strata N_clust sum_w
matrix b = rb
matrix V = rV
estimates post b V
_robust e [pw=pw], cluster(g)
showe
_svy y [pw=pw], strata(s) psu(g)
showr estimate Var
drop e

* random effects by quadrature
sort g
matrix b0 = (1, -1, 1, 1, 1)
_XTRENORM y x1 x2, i(g) w(one) b(b0) regress nolog
memory
showe ll
matrix b0 = (1, -1, 0, 1)
_XTRENORM yb x1 x2, i(g) w(one) b(b0) probit nolog
memory
showe ll
_XTRENORM yb x1 x2, i(g) w(one) b(b0) logit nolog
memory
showe ll
_XTRENORM yb x1 x2, i(g) w(one) b(b0) cloglog nolog
memory
showe ll
_XTRENORM yo x1 x2, i(g) w(one) b(b0) poisson nolog
memory
showe ll

* estimating equations: a step, the working correlation and the sandwich
sort g
gen int tt = _n - 6 * (g - 1)
matrix b = (0.5, -0.5, 1)
matrix colnames b = x1 x2 _cons
matrix R = I(6)
global S_X_link identity
global S_X_mvar gauss
global S_X_corr exchan
global S_X_con 1
_GEEUC one one, a(npairs) ty(exchan) l(one) by(g) b(0) n(6) fixsing
matrix score double mu = b
_GEEBT x1 x2, mui(mu) N(one) by(g) wvar(one) depv(y) xx(A) xy(B) b1(b) R(R) n(6) t(tt)
showm A
showm B
gen double r = y - mu
_GEEUC r one, a(S) ty(exchan) l(r) by(g) b(0) n(6) fixsing
display %21x S " " %21x npairs
scalar alpha = S / npairs
_GEERC, c(exchan) a(alpha) r(R) n(6)
showm R
scalar acc = 0
_GEEBT x1 x2, mui(mu) N(one) by(g) wvar(one) depv(y) xx(A) xy(B) b1(b) R(R) n(6) t(tt) phi(acc) robust
showm A
showm B
display %21x acc
drop mu r

* a programmed likelihood's sums
global ML_n 1
global ML_samp one
global ML_x1 x1 x2
global ML_fp1 1
global ML_lp1 3
mleval xb = b
mlsum lnf = -0.5*(y - xb)^2
mlvecsum lnf G = y - xb
mlmatsum lnf H = 1
display %21x lnf
showm G
showm H
drop xb

* factor analysis
factor x1 x2 x3 y
showr N k_f lambda1 lambda2 lambda3 lambda4
factor x1 x2 x3 y, pcf
rotate
score f1 f2
showv f1
showv f2
factor x1 x2 x3 y [aw=w], pc
showr N k_f lambda1 lambda2 lambda3 lambda4
factor x1 x2 x3 y, ml factors(1)
showr N k_f lambda1 chi2_0 df_0 chi2_1 df_1
memory

* analysis of variance
anova y s yb s*yb
showe r2 F rss mss
test s
showr F ss rss
oneway y s
showr F df_m df_r

* tables
summarize y x1 x2, detail
showr N sum_w mean Var skewness kurtosis p50
summarize y [aw=w]
showr N sum_w mean Var
correlate y x1 x2
showr rho N
correlate y x1 x2 [aw=w], covariance
showr rho
tabulate s yb, chi2 lrchi2 row
showr chi2 p chi2_lr p_lr N r c
tabulate yo [fw=w]
showr N r
tabulate s, summarize(y)
_pctile y, nq(10)
showr r1 r5 r9
_pctile y [aw=w], percentiles(10 33 66)
showr r1 r2 r3

* graphs: their r() results and the bytes of the saved files
graph y x1, saving(gs)
showr ymin ymax xmin xmax
showg gs
graph y x1 x2, connect(l.) sort saving(gt)
showr ymin ymax
showg gt
graph y, bin(8) saving(gh)
showr ymin ymax
showg gh
sort s
graph y x1, box by(s) saving(gb)
showg gb
graph y x1, bar by(s) saving(gr)
showg gr
graph y x2 [aw=w], symbol(o) xlog saving(gl)
showg gl

* repeated-measures anova (one and two repeated variables, its options, an
* error term of its own, a replay), matrix accum with each weight and its
* options, the moment tables of regress and correlate, matrix svd, and
* hexdump's dump and report of this do-file and of a saved graph
set matsize 200
drop _all
set obs 108
gen int subj = int((_n - 1) / 6) + 1
gen int grp = 1 + mod(subj, 3)
gen int t = 1 + mod(_n - 1, 6)
gen int a = 1 + mod(t - 1, 3)
gen int b = 1 + int((t - 1) / 3)
gen double y = mod(_n * 7, 11) + subj / 3 + a * b + sin(_n) * t
gen int fw = 1 + mod(subj, 2)
anova y grp / subj|grp t grp*t, repeated(t)
display %21x e(gg1) " " %21x e(hf1) " " %21x e(box1)
anova y grp / subj|grp a b a*b grp*a grp*b grp*a*b, repeated(a b)
display %21x e(gg3) " " %21x e(hf3) " " %21x e(box3)
estimates list
matrix S = e(Srep)
showm S
anova, sequential
anova y grp / subj|grp a b a*b grp*a grp*b grp*a*b [fw=fw], repeated(b a) bse(subj*grp) bseunit(subj) grouping(grp)
anova y grp / subj|grp a / a*subj|grp b grp*b, repeated(a b)
anova y subj a b a*b, repeated(a b)
capture noisily anova y subj a, repeated(a) bse(a)
capture noisily anova y t, repeated(t)
gen int fv = 1 + mod(_n, 2)
capture noisily anova y grp / subj|grp t [fw=fv], repeated(t)

gen double x1 = sin(_n) * 3
gen double x2 = cos(_n * 2) + subj
gen double w = 1 + mod(_n, 4) / 3
matrix accum A = x1 x2 y
showm A
matrix accum A = x1 x2 y [aw=w], deviations means(M)
showm A
showm M
matrix accum A = x1 x2 [fw=fw], noconstant
showm A
matrix accum A = x1 x2 y [iw=w], deviations noconstant
showm A
matrix accum A = x1 x2 [pw=w]
showm A
regress y x1 x2 [aw=w], means
showe
correlate y x1 x2 [fw=fw], means

matrix X = (1, 2, 3 \ 4, 5, 6.5 \ 7, 8.25, 10 \ -1, 0, 2)
matrix svd U sv V = X
showm U
showm sv
showm V
matrix svd U sv V = A
showm sv
matrix R = (1, 2, 3 \ 2, 4, 6.5 \ 3, 6, 9 \ 0, 1, 0 \ 1, 0, 1)
matrix svd U sv V = R
showm U
showm sv
showm V
matrix Z = (0, 0 \ 0, 0 \ 0, 0)
matrix svd U sv V = Z
showm sv

hexdump results.do, to(160)
hexdump results.do, from(33) to(300) noextended
hexdump results.do, analyze tabulate results
showr DOS Mac Unix lmin lmax lnum eoleof l1 l5 ctl uc lc digit special filesize c10 c32
graph x1 x2, saving(lf)
hexdump lf.gph, analyze noextended results
showr lnum ctl extended filesize c0 c255

* the random-number state at the end
display %21x uniform()
display %21x uniform()
display %21x invnorm(uniform())
