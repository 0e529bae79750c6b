* anova with a covariate far from zero in an interaction with a factor,
* with and without the factor's main effect, unweighted and with analytic
* and frequency weights: the residual and partial sums of squares, the
* posted coefficients and variances, the leverages and the predictions
* hold to 1e-9 of their exact values. The data are on coarse binary grids,
* so xs = x0 + 1e6 and x0 + 1e10 are exact. The exact values are fractions
* on the stored doubles (Python):
*   from fractions import Fraction as Fr
*   g = 1 + i % 4; x0 = Fr((37 i) % 101 - 50, 64); x2 = Fr((53 i) % 89 - 44, 32)
*   y = g + x0 (1 + g/4) - x2/2 + Fr((71 i) % 97 - 48, 32); w = 1 + i % 3, i = 1..60
*   gx[j] = xs * (g == j), gd[j] = (g == j); w_aw = w * 60 / sum(w); w_none = 1
*   fit(cols, w): A = (X'WX)^-1, b = A X'Wy, rss = sum w (y - Xb)^2,
*     h_i = x_i' A x_i, xb_i = x_i' b; V = A rss / (N - k), N = 60 or sum(w) ([fw])
* Each "fitted" line: rss, the model SS (tss = sum w (y - ybar_w)^2 less
* rss), b[_cons], V[_cons,_cons], b and V of the second
* coefficient, the sum, largest and first of the leverages, and the
* predictions of observations 1 and 7. At 1e10 the last cell of g*xs
* without g is 1e-10 of its length from the span of the others and the
* constant, and is set aside; the references are those of the kept columns.
program define near
    args got want tol
    assert abs(`got' - (`want')) <= `tol' * abs(`want')
end
program define fitted
    args rss mss b1 v11 b2 v22 hsum hmax h1 xb1 xb7
    near e(rss) `rss' 1e-9
    near e(mss) `mss' 1e-9
    near _b[_cons] `b1' 1e-9
    matrix V = e(V)
    matrix b = e(b)
    near V[1,1] `v11' 1e-9
    near b[1,2] `b2' 1e-9
    near V[2,2] `v22' 1e-9
    capture drop h
    capture drop xb
    quietly _predict double h, hat
    quietly _predict double xb, xb
    quietly summarize h
    near r(sum) `hsum' 1e-9
    near r(max) `hmax' 1e-9
    near h[1] `h1' 1e-9
    near xb[1] `xb1' 1e-9
    near xb[7] `xb7' 1e-9
end
program define term
    args t ss
    quietly test `t'
    near r(ss) `ss' 1e-9
end

quietly set obs 60
gen int i = _n
gen int g = 1 + mod(i, 4)
gen double x0 = (mod(i*37, 101) - 50)/64
gen double x2 = (mod(i*53, 89) - 44)/32
gen double y = g + x0*(1 + g/4) - x2/2 + (mod(i*71, 97) - 48)/32
gen int w = 1 + mod(i, 3)
gen double xs = .
quietly replace xs = x0 + 1e6
* g*xs at 1e6: A, b, rss, h, xb = fit([one] + gx, w_none)
quietly anova y g*xs, continuous(xs)
fitted 41.483903271555143 148.56829068799888 -2580752.146001277 61000748882.543289 2.5807532336140899 0.06100074354500306 5 0.1117808742415341 0.06976828773136845 1.4211647722008562 4.2287766488039749
* x2 g*xs at 1e6: A, b, rss, h, xb = fit([one, x2] + gx, w_none); SS x2 = fit([one] + gx, w_none)[2] - rss; SS g*xs = fit([one, x2], w_none)[2] - rss
quietly anova y x2 g*xs, continuous(xs x2)
fitted 34.846609162706507 155.20558479684752 -2575734.0272321021 52192173181.509689 -0.41938019097907642 0.017099819591535302 6 0.15150634101721736 0.070465782452083792 1.3531245076455438 4.6466923992240057
term x2 6.6372941088486357
term g*xs 147.01528944625869
* g g*xs at 1e6: A, b, rss, h, xb = fit([one] + gd + gx, w_none); SS g = fit([one] + gx, w_none)[2] - rss; SS g*xs = fit([one] + gd, w_none)[2] - rss
quietly anova y g g*xs, continuous(xs)
fitted 39.242048595137653 150.81014536441637 -3312593.716018578 244783909236.59842 1052831.7637037379 486984925668.98474 8 0.24569568942100753 0.079106305697512355 1.4703021392068252 4.3149203505775651
term g 2.2418546764174923
term g*xs 84.594063872310258
* g*xs [aw=w] at 1e6: A, b, rss, h, xb = fit([one] + gx, w_aw)
quietly anova y g*xs [aw=w], continuous(xs)
fitted 38.611125653839423 142.16879276250174 -2589020.6453744462 56624290278.935394 2.5890217879316224 0.056624287270793452 4.9987949449236808 0.113370411262965 0.06924082820257986 1.4158672616439028 4.1295498216132618
* x2 g*xs [aw=w] at 1e6: A, b, rss, h, xb = fit([one, x2] + gx, w_aw); SS x2 = fit([one] + gx, w_aw)[2] - rss; SS g*xs = fit([one, x2], w_aw)[2] - rss
quietly anova y x2 g*xs [aw=w], continuous(xs x2)
fitted 33.83220883276708 146.94770958357407 -2590251.3663576012 50534886858.571457 -0.35483979183729536 0.016507136902257191 5.9983107017841562 0.14931386742087457 0.070881974785131682 1.3273070956029438 4.5108002373882465
term x2 4.7789168210723414
term g*xs 142.81644741803166
* g g*xs [aw=w] at 1e6: A, b, rss, h, xb = fit([one] + gd + gx, w_aw); SS g = fit([one] + gx, w_aw)[2] - rss; SS g*xs = fit([one] + gd, w_aw)[2] - rss
quietly anova y g g*xs [aw=w], continuous(xs)
fitted 36.713757486399444 144.0661609299417 -3255796.6569291013 227259740138.18445 944289.41005529324 454680350109.38849 7.9953992760191026 0.25304482330922096 0.076876315539408588 1.4650949747045448 4.2201895499922069
term g 1.8973681674399794
term g*xs 85.000788717213837
* g*xs [fw=w] at 1e6: A, b, rss, h, xb = fit([one] + gx, w_fw)
quietly anova y g*xs [fw=w], continuous(xs)
fitted 77.222251307678846 284.33758552500348 -2589020.6453744462 27081182307.316925 2.5890217879316224 0.027081180868640347 2.4993974724618404 0.056685205631482501 0.03462041410128993 1.4158672616439028 4.1295498216132618
* x2 g*xs [fw=w] at 1e6: A, b, rss, h, xb = fit([one, x2] + gx, w_fw); SS x2 = fit([one] + gx, w_fw)[2] - rss; SS g*xs = fit([one, x2], w_fw)[2] - rss
quietly anova y x2 g*xs [fw=w], continuous(xs x2)
fitted 67.66441766553416 293.89541916714813 -2590251.3663576012 23937577985.639111 -0.35483979183729536 0.0078191701115955109 2.9991553508920781 0.074656933710437287 0.035440987392565841 1.3273070956029438 4.5108002373882465
term x2 9.5578336421446828
term g*xs 285.63289483606331
* g g*xs [fw=w] at 1e6: A, b, rss, h, xb = fit([one] + gd + gx, w_fw); SS g = fit([one] + gx, w_fw)[2] - rss; SS g*xs = fit([one] + gd, w_fw)[2] - rss
quietly anova y g g*xs [fw=w], continuous(xs)
fitted 73.427514972798889 288.1323218598834 -3255796.6569291013 105513450778.44278 944289.41005529324 211101591122.21609 3.9976996380095513 0.12652241165461048 0.038438157769704294 1.4650949747045448 4.2201895499922069
term g 3.7947363348799588
term g*xs 170.00157743442767
quietly replace xs = x0 + 1e10
* g*xs at 1e10: A, b, rss, h, xb = fit([one] + gx, w_none)
quietly anova y g*xs, continuous(xs)
fitted 123.83611247537262 66.216081484181416 3.9249999998553493 0.14742394342306264 -2.7244791664631564e-10 2.9484788684354535e-21 4 0.066666666676486117 0.06666666666405556 1.9265625000870212 3.9249999998553493
* x2 g*xs at 1e10: A, b, rss, h, xb = fit([one, x2] + gx, w_none); SS x2 = fit([one] + gx, w_none)[2] - rss; SS g*xs = fit([one, x2], w_none)[2] - rss
quietly anova y x2 g*xs, continuous(xs x2)
fitted 116.875023391742 73.177170567812027 3.9643688049580459 0.14213983135024713 -0.42947787391333808 0.056307133499343083 5 0.11844725290180301 0.067384421463523345 1.8558776000071688 4.3535831281920085
term x2 6.9610890836306032
term g*xs 64.986875217223186
* g g*xs at 1e10: A, b, rss, h, xb = fit([one] + gd + gx, w_none); SS g = fit([one] + gx, w_none)[2] - rss; SS g*xs = fit([one] + gd, w_none)[2] - rss
quietly anova y g g*xs, continuous(xs)
fitted 39.242048595137653 150.81014536441637 -33125976682.282982 2.4478391331587199e+19 10528346143.67424 4.869849085577397e+19 8 0.24569568942100753 0.079106305697512355 1.4703021392068252 4.3149203505775651
term g 2.2418644082179733
term g*xs 84.594063872310258
* g*xs [aw=w] at 1e10: A, b, rss, h, xb = fit([one] + gx, w_aw)
quietly anova y g*xs [aw=w], continuous(xs)
fitted 121.7145462112036 59.06537220513755 3.7776041665201099 0.14489826929905189 -2.5662760414654524e-10 2.8979653859656428e-21 4.0000000000103126 0.06666666667671528 0.066666666664284724 1.8783854167488063 3.7776041665201099
* x2 g*xs [aw=w] at 1e10: A, b, rss, h, xb = fit([one, x2] + gx, w_aw); SS x2 = fit([one] + gx, w_aw)[2] - rss; SS g*xs = fit([one, x2], w_aw)[2] - rss
quietly anova y x2 g*xs [aw=w], continuous(xs x2)
fitted 117.01432942461774 63.765588991723412 3.8366215999529767 0.14341214205033667 -0.35190519316707369 0.056054414575204846 4.9994802615253908 0.11498119021546686 0.068299668971541758 1.7907756863696815 4.1555356812606377
term x2 4.7002167865858615
term g*xs 59.634326826180988
* g g*xs [aw=w] at 1e10: A, b, rss, h, xb = fit([one] + gd + gx, w_aw); SS g = fit([one] + gx, w_aw)[2] - rss; SS g*xs = fit([one] + gd, w_aw)[2] - rss
quietly anova y g g*xs [aw=w], continuous(xs)
fitted 36.713757486399444 144.0661609299417 -32558005206.290607 2.2725975221010424e+19 9442921239.4156227 4.5468035010075001e+19 7.9953992760191026 0.25304482330922096 0.076876315539408588 1.4650949747045448 4.2201895499922069
term g 1.8973767383023707
term g*xs 85.000788717213837
* g*xs [fw=w] at 1e10: A, b, rss, h, xb = fit([one] + gx, w_fw)
quietly anova y g*xs [fw=w], continuous(xs)
fitted 243.42909242240719 118.1307444102751 3.7776041665201099 0.069950888627128505 -2.5662760414654524e-10 1.3990177725351378e-21 2.0000000000051563 0.03333333333835764 0.033333333332142362 1.8783854167488063 3.7776041665201099
* x2 g*xs [fw=w] at 1e10: A, b, rss, h, xb = fit([one, x2] + gx, w_fw); SS x2 = fit([one] + gx, w_fw)[2] - rss; SS g*xs = fit([one, x2], w_fw)[2] - rss
quietly anova y x2 g*xs [fw=w], continuous(xs x2)
fitted 234.02865884923548 127.53117798344682 3.8366215999529767 0.068588415763204499 -0.35190519316707369 0.026808633057706664 2.4997401307626954 0.057490595107733432 0.034149834485770879 1.7907756863696815 4.1555356812606377
term x2 9.400433573171723
term g*xs 119.26865365236198
* g g*xs [fw=w] at 1e10: A, b, rss, h, xb = fit([one] + gd + gx, w_fw); SS g = fit([one] + gx, w_fw)[2] - rss; SS g*xs = fit([one] + gd, w_fw)[2] - rss
quietly anova y g g*xs [fw=w], continuous(xs)
fitted 73.427514972798889 288.1323218598834 -32558005206.290607 1.0551345638326268e+19 9442921239.4156227 2.1110159111820534e+19 3.9976996380095513 0.12652241165461048 0.038438157769704294 1.4650949747045448 4.2201895499922069
term g 3.7947534766047415
term g*xs 170.00157743442767
