// The discrete Fourier transform of a series, evaluated directly for any length.
#pragma once

// The transform X(k) = sum over t of z(t) (cos(a k t) + i s sin(a k t)),
// a = 2 pi / T, of z = x + i y (y null for a real series) for k = 0 to
// K - 1 (K at most T), with s = -1 for the transform and +1 for the
// inverse; neither divides by T. The sums are folded about T/2, which
// halves the work, and a real series fills the frequencies above T/2 by
// conjugate symmetry. re and im receive K values each. Each frequency
// counts its terms on the shared poll counter; 1 when Break stopped the
// transform, else 0.
int fft_dft(const double* x, const double* y, int T, int K, int sign, double* re, double* im);
