// The mixed-radix transform: factorisation, permutation, passes and their kernels, and the
// per-length tables (permutation, twiddles) prepared once and reused by later calls.
#include "eq/Fft.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

// Interleaving and splitting real and imaginary parts use SSE where every x86-64 has it.
#if defined(__SSE2__) || defined(_M_X64)
#include <xmmintrin.h>
#define AEC_FFT_SSE 1
#endif

namespace eq {

FftLengthError::FftLengthError() : std::domain_error(FftLengthMessage) {}

namespace {

constexpr float C3a = -1.5f, C3b = 0.8660254f;
constexpr float C51 = -1.25f, C52 = 0.559017f, C53 = -0.95105654f, C54 = -1.5388417f,
                C55 = 0.36327127f;
constexpr float C8 = 0.70710677f;

#if defined(__GNUC__)
#define AEC_INLINE inline __attribute__((always_inline))
#elif defined(_MSC_VER)
#define AEC_INLINE __forceinline
#else
#define AEC_INLINE inline
#endif

// The fixed-radix kernels work on separate real and imaginary parts, so that a loop running
// them over many groups vectorises.
template <int R>
struct Points {
  float re[R];
  float im[R];
};

// (a, b) <- (a + b, a - b)
AEC_INLINE void AddSub(float& ar, float& ai, float& br, float& bi) {
  const float sr = ar + br, si = ai + bi;
  br = ar - br;
  bi = ai - bi;
  ar = sr;
  ai = si;
}

AEC_INLINE void Kernel2(Points<2>& z) { AddSub(z.re[0], z.im[0], z.re[1], z.im[1]); }

AEC_INLINE void Kernel3(Points<3>& z) {
  const float tr = z.re[1] + z.re[2], ti = z.im[1] + z.im[2];
  const float z0r = z.re[0] + tr, z0i = z.im[0] + ti;
  const float mr = z0r + C3a * tr, mi = z0i + C3a * ti;
  const float sr = C3b * (z.im[1] - z.im[2]), si = C3b * (z.re[2] - z.re[1]);
  z.re[0] = z0r;
  z.im[0] = z0i;
  z.re[1] = mr + sr;
  z.im[1] = mi + si;
  z.re[2] = mr - sr;
  z.im[2] = mi - si;
}

// Radix 4 on the points a, b, c, d of two arrays.
AEC_INLINE void Kernel4(float* re, float* im, int a, int b, int c, int d) {
  const float t1r = re[a] + re[c], t1i = im[a] + im[c];
  const float t2r = re[b] + re[d], t2i = im[b] + im[d];
  const float m2r = re[a] - re[c], m2i = im[a] - im[c];
  const float dr = re[b] - re[d], di = im[b] - im[d];
  const float m3r = di, m3i = -dr;  // -i (z1 - z3)
  re[a] = t1r + t2r;
  im[a] = t1i + t2i;
  re[b] = m2r + m3r;
  im[b] = m2i + m3i;
  re[c] = t1r - t2r;
  im[c] = t1i - t2i;
  re[d] = m2r - m3r;
  im[d] = m2i - m3i;
}
AEC_INLINE void Kernel4(Points<4>& z) { Kernel4(z.re, z.im, 0, 1, 2, 3); }

// Radix 5 on the points i0..i4 of two arrays.
AEC_INLINE void Kernel5(float* re, float* im, int i0, int i1, int i2, int i3, int i4) {
  const float t1r = re[i1] + re[i4], t1i = im[i1] + im[i4];
  const float t2r = re[i2] + re[i3], t2i = im[i2] + im[i3];
  const float t3r = re[i1] - re[i4], t3i = im[i1] - im[i4];
  const float t4r = re[i3] - re[i2], t4i = im[i3] - im[i2];
  const float t5r = t1r + t2r, t5i = t1i + t2i;
  const float a0r = re[i0] + t5r, a0i = im[i0] + t5i;
  const float m1r = C51 * t5r, m1i = C51 * t5i;
  const float m2r = C52 * (t1r - t2r), m2i = C52 * (t1i - t2i);
  // i t = (-t.im, t.re)
  const float m3r = C53 * -(t3i + t4i), m3i = C53 * (t3r + t4r);
  const float m4r = C54 * -t4i, m4i = C54 * t4r;
  const float m5r = C55 * -t3i, m5i = C55 * t3r;
  const float s1r = a0r + m1r, s1i = a0i + m1i;
  const float s2r = s1r + m2r, s2i = s1i + m2i;
  const float s4r = s1r - m2r, s4i = s1i - m2i;
  const float s3r = m3r - m4r, s3i = m3i - m4i;
  const float s5r = m3r + m5r, s5i = m3i + m5i;
  re[i0] = a0r;
  im[i0] = a0i;
  re[i1] = s2r + s3r;
  im[i1] = s2i + s3i;
  re[i2] = s4r + s5r;
  im[i2] = s4i + s5i;
  re[i3] = s4r - s5r;
  im[i3] = s4i - s5i;
  re[i4] = s2r - s3r;
  im[i4] = s2i - s3i;
}
AEC_INLINE void Kernel5(Points<5>& z) { Kernel5(z.re, z.im, 0, 1, 2, 3, 4); }

AEC_INLINE void Kernel8(Points<8>& z) {
  float* re = z.re;
  float* im = z.im;
  Kernel4(re, im, 0, 2, 4, 6);  // a
  Kernel4(re, im, 1, 3, 5, 7);  // b
  float r, i;
  r = re[3], i = im[3];  // b1
  re[3] = C8 * (r + i);
  im[3] = C8 * (i - r);
  r = re[5], i = im[5];  // b2
  re[5] = i;
  im[5] = -r;
  r = re[7], i = im[7];  // b3
  re[7] = C8 * (i - r);
  im[7] = C8 * -(r + i);
  float orr[8], oi[8];
  for (int k = 0; k < 4; ++k) {
    orr[k] = re[2 * k] + re[2 * k + 1];
    oi[k] = im[2 * k] + im[2 * k + 1];
    orr[k + 4] = re[2 * k] - re[2 * k + 1];
    oi[k + 4] = im[2 * k] - im[2 * k + 1];
  }
  for (int k = 0; k < 8; ++k) {
    re[k] = orr[k];
    im[k] = oi[k];
  }
}

AEC_INLINE void Kernel10(Points<10>& z) {
  float* re = z.re;
  float* im = z.im;
  Kernel5(re, im, 0, 2, 4, 6, 8);  // a
  Kernel5(re, im, 5, 7, 9, 1, 3);  // b
  // a[j] sits at 2j, b[j] at 5, 7, 9, 1, 3.
  constexpr int A[5] = {0, 2, 4, 6, 8};
  constexpr int B[5] = {5, 7, 9, 1, 3};
  constexpr int Sum[5] = {0, 6, 2, 8, 4};
  constexpr int Diff[5] = {5, 1, 7, 3, 9};
  float orr[10], oi[10];
  for (int j = 0; j < 5; ++j) {
    orr[Sum[j]] = re[A[j]] + re[B[j]];
    oi[Sum[j]] = im[A[j]] + im[B[j]];
    orr[Diff[j]] = re[A[j]] - re[B[j]];
    oi[Diff[j]] = im[A[j]] - im[B[j]];
  }
  for (int k = 0; k < 10; ++k) {
    re[k] = orr[k];
    im[k] = oi[k];
  }
}

template <int R>
AEC_INLINE void KernelFixed(Points<R>& z) {
  if constexpr (R == 2) Kernel2(z);
  else if constexpr (R == 3) Kernel3(z);
  else if constexpr (R == 4) Kernel4(z);
  else if constexpr (R == 5) Kernel5(z);
  else if constexpr (R == 8) Kernel8(z);
  else Kernel10(z);
}

// i * a and -i * a.
inline Complex TimesI(Complex a) { return Complex{-a.im, a.re}; }
inline Complex TimesMinusI(Complex a) { return Complex{a.im, -a.re}; }

// Direct transform of an odd length r, pairing the terms k and r - k. trig[j] = w^j with
// w = exp(-2 pi i / r); s and d hold (r - 1) / 2 + 1 values each.
void KernelOdd(Complex* z, int r, const Complex* trig, Complex* s, Complex* d) {
  const int half = (r - 1) / 2;
  const Complex z0 = z[0];
  Complex sum = z0;
  for (int k = 1; k <= half; ++k) {
    s[k] = ComplexAdd(z[k], z[r - k]);
    d[k] = ComplexSub(z[k], z[r - k]);
    sum = ComplexAdd(sum, s[k]);
  }
  z[0] = sum;
  for (int m = 1; m <= half; ++m) {
    Complex cs = z0;   // z0 + sum of cos * s[k]
    Complex qd{};      // sum of sin * d[k]
    int j = 0;
    for (int k = 1; k <= half; ++k) {
      j += m;
      if (j >= r) j -= r;
      const float c = trig[j].re, q = -trig[j].im;
      cs = ComplexAdd(cs, ComplexScale(s[k], c));
      qd = ComplexAdd(qd, ComplexScale(d[k], q));
    }
    z[m] = ComplexAdd(cs, TimesMinusI(qd));
    z[r - m] = ComplexAdd(cs, TimesI(qd));
  }
}

// Unit-circle tables, built by repeated complex multiplication in double precision so that
// the error does not grow with the table length; two sines and cosines per table.
// Powers of exp(-2 pi i / r), r entries.
void BuildTrig(int r, Complex* out) {
  const double a = 2.0 * std::numbers::pi / r;
  const double wr = std::cos(a), wi = -std::sin(a);
  double tr = 1.0, ti = 0.0;
  for (int k = 0; k < r; ++k) {
    out[k] = Complex{static_cast<float>(tr), static_cast<float>(ti)};
    const double nr = tr * wr - ti * wi;
    ti = ti * wr + tr * wi;
    tr = nr;
  }
}
// Twiddles of a pass: out[k * sofar + d] = u^(d k), u = exp(-2 pi i / (sofar radix)).
void BuildTwiddles(int sofar, int radix, Complex* out) {
  const double a = 2.0 * std::numbers::pi / (static_cast<double>(sofar) * radix);
  const double ur = std::cos(a), ui = -std::sin(a);
  double twr = 1.0, twi = 0.0;
  for (int d = 0; d < sofar; ++d) {
    double pr = 1.0, pi = 0.0;
    for (int k = 0; k < radix; ++k) {
      out[static_cast<std::size_t>(k) * sofar + d] =
          Complex{static_cast<float>(pr), static_cast<float>(pi)};
      const double nr = pr * twr - pi * twi;
      pi = pi * twr + pr * twi;
      pr = nr;
    }
    const double nr = twr * ur - twi * ui;
    twi = twi * ur + twr * ui;
    twr = nr;
  }
}

// A fixed-radix pass in place on interleaved values (lengths with an odd prime factor, and
// FftPass). With sofar = 1 the loop runs over the groups, otherwise over the data offsets d of
// a group, whose points lie next to each other. The twiddles of d = 0 are exactly (1, 0), so
// multiplying by them changes nothing.
template <int R>
void PassFixed(Complex* __restrict y, int sofar, int remain, const Complex* __restrict tw) {
  if (sofar == 1) {
    for (int g = 0; g < remain; ++g) {
      Complex* p = y + static_cast<std::ptrdiff_t>(g) * R;
      Points<R> z;
      for (int k = 0; k < R; ++k) {
        z.re[k] = p[k].re;
        z.im[k] = p[k].im;
      }
      KernelFixed<R>(z);
      for (int k = 0; k < R; ++k) {
        p[k].re = z.re[k];
        p[k].im = z.im[k];
      }
    }
    return;
  }
  const std::ptrdiff_t s = sofar;
  for (int g = 0; g < remain; ++g) {
    Complex* __restrict base = y + static_cast<std::ptrdiff_t>(g) * s * R;
#pragma GCC ivdep
    for (std::ptrdiff_t d = 0; d < s; ++d) {
      Points<R> z;
      z.re[0] = base[d].re;
      z.im[0] = base[d].im;
      for (int k = 1; k < R; ++k) {
        const float ar = base[d + k * s].re, ai = base[d + k * s].im;
        const float br = tw[k * s + d].re, bi = tw[k * s + d].im;
        z.re[k] = ar * br - ai * bi;
        z.im[k] = ai * br + ar * bi;
      }
      KernelFixed<R>(z);
      for (int k = 0; k < R; ++k) {
        base[d + k * s].re = z.re[k];
        base[d + k * s].im = z.im[k];
      }
    }
  }
}

// Lengths made of the fixed radices only run on split real and imaginary arrays in which the
// last factor's digit is the fastest index: a "lane" of W = fact[m] points. Then the
// permutation reads contiguous runs of the input (the sources of one lane are consecutive),
// passes 1..m-1 work on whole lanes at a time (the same twiddle for every lane), and the last
// pass, which combines the lanes, runs after one transposition on contiguous data again.
// Same passes, kernels and twiddles as above, in another memory order; the results are the
// same bits.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__ELF__)
#define AEC_FFT_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define AEC_FFT_CLONES
#endif

// W is the lane width when known at compile time, 0 when it is taken from `lanes`.
template <int R, int W>
AEC_FFT_CLONES void LanePass(float* __restrict re, float* __restrict im, int lanes, int sofar,
                             int groups, const float* __restrict twr, const float* __restrict twi) {
  const std::ptrdiff_t s = sofar, w = W > 0 ? W : lanes;
  for (int g = 0; g < groups; ++g) {
    const std::ptrdiff_t base = static_cast<std::ptrdiff_t>(g) * s * R;
    for (std::ptrdiff_t d = 0; d < s; ++d) {
      float wr[R], wi[R];
      for (int k = 0; k < R; ++k) {
        wr[k] = sofar > 1 ? twr[k * s + d] : 1.0f;
        wi[k] = sofar > 1 ? twi[k * s + d] : 0.0f;
      }
      float* __restrict rr = re + (base + d) * w;
      float* __restrict ii = im + (base + d) * w;
      const std::ptrdiff_t row = s * w;  // from point k to point k + 1 of the group
#pragma GCC ivdep
      for (std::ptrdiff_t l = 0; l < w; ++l) {
        Points<R> z;
        z.re[0] = rr[l];
        z.im[0] = ii[l];
        for (int k = 1; k < R; ++k) {
          const float ar = rr[k * row + l], ai = ii[k * row + l];
          z.re[k] = ar * wr[k] - ai * wi[k];
          z.im[k] = ai * wr[k] + ar * wi[k];
        }
        KernelFixed<R>(z);
        for (int k = 0; k < R; ++k) {
          rr[k * row + l] = z.re[k];
          ii[k * row + l] = z.im[k];
        }
      }
    }
  }
}

// Eight lanes of one group: points k at in[k * inRow + l], results to out[k * outRow + l]
// (the same place, or another).
template <int R>
AEC_INLINE void LaneWindow8(const float* inR, const float* inI, std::ptrdiff_t inRow, float* outR, float* outI,
                            std::ptrdiff_t outRow, const float* wr, const float* wi) {
#pragma GCC ivdep
  for (std::ptrdiff_t l = 0; l < 8; ++l) {
    Points<R> z;
    z.re[0] = inR[l];
    z.im[0] = inI[l];
    for (int k = 1; k < R; ++k) {
      const float ar = inR[k * inRow + l], ai = inI[k * inRow + l];
      z.re[k] = ar * wr[k] - ai * wi[k];
      z.im[k] = ai * wr[k] + ar * wi[k];
    }
    KernelFixed<R>(z);
    for (int k = 0; k < R; ++k) {
      outR[k * outRow + l] = z.re[k];
      outI[k * outRow + l] = z.im[k];
    }
  }
}

// LanePass for lanes of 10: lanes 0..7 and lanes 2..9 in registers of eight, the second from
// a copy taken before the first is written (lanes 2..7 get the same values twice), instead of
// two lanes one by one. Pays for the copy from radix 5 up.
template <int R>
AEC_FFT_CLONES void LanePass10(float* __restrict re, float* __restrict im, int sofar, int groups,
                               const float* __restrict twr, const float* __restrict twi) {
  constexpr std::ptrdiff_t w = 10;
  const std::ptrdiff_t s = sofar;
  float copyR[R * 8], copyI[R * 8];
  for (int g = 0; g < groups; ++g) {
    const std::ptrdiff_t base = static_cast<std::ptrdiff_t>(g) * s * R;
    for (std::ptrdiff_t d = 0; d < s; ++d) {
      float wr[R], wi[R];
      for (int k = 0; k < R; ++k) {
        wr[k] = sofar > 1 ? twr[k * s + d] : 1.0f;
        wi[k] = sofar > 1 ? twi[k * s + d] : 0.0f;
      }
      float* rr = re + (base + d) * w;
      float* ii = im + (base + d) * w;
      const std::ptrdiff_t row = s * w;
      for (int k = 0; k < R; ++k)
        for (int l = 0; l < 8; ++l) {
          copyR[k * 8 + l] = rr[k * row + 2 + l];
          copyI[k * 8 + l] = ii[k * row + 2 + l];
        }
      LaneWindow8<R>(rr, ii, row, rr, ii, row, wr, wi);
      LaneWindow8<R>(copyR, copyI, 8, rr + 2, ii + 2, row, wr, wi);
    }
  }
}

// Turns the lanes around: t[l * count + e] = x[e * W + l], in 4 x 4 blocks where SSE has
// the shuffles for it.
void TransposeLanes(const float* __restrict x, float* __restrict t, int count, int lanes) {
  const std::ptrdiff_t m = count, w = lanes;
  std::ptrdiff_t e0 = 0;
#ifdef AEC_FFT_SSE
  // Blocks of four elements; lanes past the last multiple of four one by one.
  const std::ptrdiff_t w4 = w - w % 4;
  for (; e0 + 4 <= m && w4 > 0; e0 += 4) {
    const std::ptrdiff_t e = e0;
    for (std::ptrdiff_t l = 0; l < w4; l += 4) {
      __m128 r0 = _mm_loadu_ps(x + e * w + l), r1 = _mm_loadu_ps(x + (e + 1) * w + l);
      __m128 r2 = _mm_loadu_ps(x + (e + 2) * w + l), r3 = _mm_loadu_ps(x + (e + 3) * w + l);
      _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
      _mm_storeu_ps(t + l * m + e, r0);
      _mm_storeu_ps(t + (l + 1) * m + e, r1);
      _mm_storeu_ps(t + (l + 2) * m + e, r2);
      _mm_storeu_ps(t + (l + 3) * m + e, r3);
    }
    for (std::ptrdiff_t l = w4; l < w; ++l)
      for (std::ptrdiff_t k = 0; k < 4; ++k) t[l * m + e + k] = x[(e + k) * w + l];
  }
#endif
  for (std::ptrdiff_t e = e0; e < m; ++e)
    for (std::ptrdiff_t l = 0; l < w; ++l) t[l * m + e] = x[e * w + l];
}

// The last pass on turned lanes: point k of group d is at k * count + d, as in the ordinary
// layout, so the loop over d reads and writes contiguously.
// V points d from d0 on (all m when V is 0); a fixed count makes the loop one register's work.
template <int R, int V>
AEC_INLINE void LastLaneWindow(const float* __restrict re, const float* __restrict im, std::ptrdiff_t m,
                               std::ptrdiff_t d0, const float* __restrict twr, const float* __restrict twi,
                               Complex* __restrict out) {
  const std::ptrdiff_t v = V > 0 ? V : m;
#pragma GCC ivdep
  for (std::ptrdiff_t j = 0; j < v; ++j) {
    const std::ptrdiff_t d = d0 + j;
    Points<R> z;
    z.re[0] = re[d];
    z.im[0] = im[d];
    for (int k = 1; k < R; ++k) {
      const float ar = re[k * m + d], ai = im[k * m + d];
      const float br = twr[k * m + d], bi = twi[k * m + d];
      z.re[k] = ar * br - ai * bi;
      z.im[k] = ai * br + ar * bi;
    }
    KernelFixed<R>(z);
    for (int k = 0; k < R; ++k) {
      out[d + k * m].re = z.re[k];
      out[d + k * m].im = z.im[k];
    }
  }
}

// Runs of eight d; a count that is not a multiple of eight ends with a run that overlaps the
// one before, which writes the same values again (the input is the lanes, not out). Fewer than
// eight run as one loop: overlapping runs of four cost more than they save there.
template <int R>
AEC_FFT_CLONES void LastLanePass(const float* __restrict re, const float* __restrict im, int count,
                                 const float* __restrict twr, const float* __restrict twi,
                                 Complex* __restrict out) {
  const std::ptrdiff_t m = count;
  if (m >= 8) {
    std::ptrdiff_t d0 = 0;
    for (; d0 + 8 <= m; d0 += 8) LastLaneWindow<R, 8>(re, im, m, d0, twr, twi, out);
    if (d0 < m) LastLaneWindow<R, 8>(re, im, m, m - 8, twr, twi, out);
  } else {
    LastLaneWindow<R, 0>(re, im, m, 0, twr, twi, out);
  }
}

// Gathers the input into lanes: element e takes input[source[e] + l] for l = 0..W-1.
void GatherLanes(const Complex* __restrict in, const int* __restrict source, int count, int lanes,
                 float* __restrict re, float* __restrict im) {
  const std::ptrdiff_t w = lanes;
  for (int e = 0; e < count; ++e) {
    const Complex* __restrict src = in + source[e];
    float* __restrict rr = re + e * w;
    float* __restrict ii = im + e * w;
    std::ptrdiff_t l = 0;
#ifdef AEC_FFT_SSE
    for (; l + 4 <= w; l += 4) {
      const __m128 a = _mm_loadu_ps(&src[l].re), b = _mm_loadu_ps(&src[l + 2].re);
      _mm_storeu_ps(rr + l, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
      _mm_storeu_ps(ii + l, _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    }
#endif
    for (; l < w; ++l) {
      rr[l] = src[l].re;
      ii[l] = src[l].im;
    }
  }
}

template <template <int> class Pass, typename... Args>
void ForRadix(int radix, Args&&... args) {
  switch (radix) {
    case 2: Pass<2>::Run(args...); break;
    case 3: Pass<3>::Run(args...); break;
    case 4: Pass<4>::Run(args...); break;
    case 5: Pass<5>::Run(args...); break;
    case 8: Pass<8>::Run(args...); break;
    default: Pass<10>::Run(args...); break;
  }
}
template <int R>
struct LanePassOf {
  static void Run(float* re, float* im, int lanes, int sofar, int groups, const float* twr, const float* twi) {
    if (lanes == 8) LanePass<R, 8>(re, im, lanes, sofar, groups, twr, twi);
    else if (lanes == 10 && R >= 5) LanePass10<R>(re, im, sofar, groups, twr, twi);
    else if (lanes == 10) LanePass<R, 10>(re, im, lanes, sofar, groups, twr, twi);
    else if (lanes == 4) LanePass<R, 4>(re, im, lanes, sofar, groups, twr, twi);
    else LanePass<R, 0>(re, im, lanes, sofar, groups, twr, twi);
  }
};
template <int R>
struct LastLanePassOf {
  static void Run(const float* re, const float* im, int count, const float* twr, const float* twi,
                  Complex* out) {
    LastLanePass<R>(re, im, count, twr, twi, out);
  }
};

// The last pass straight from the lanes, without turning them: group d is element d's lane
// row, R values side by side. For fewer groups than a register holds, where the turn costs
// more than the vectorised loop over d saves.
template <int R>
AEC_FFT_CLONES void LastPassOnLanes(const float* __restrict re, const float* __restrict im, int count,
                                  const float* __restrict twr, const float* __restrict twi,
                                  Complex* __restrict out) {
  const std::ptrdiff_t m = count;
  for (std::ptrdiff_t d = 0; d < m; ++d) {
    Points<R> z;
    z.re[0] = re[d * R];
    z.im[0] = im[d * R];
    for (int k = 1; k < R; ++k) {
      const float ar = re[d * R + k], ai = im[d * R + k];
      const float br = twr[k * m + d], bi = twi[k * m + d];
      z.re[k] = ar * br - ai * bi;
      z.im[k] = ai * br + ar * bi;
    }
    KernelFixed<R>(z);
    for (int k = 0; k < R; ++k) out[d + k * m] = Complex{z.re[k], z.im[k]};
  }
}
template <int R>
struct LastPassOnLanesOf {
  static void Run(const float* re, const float* im, int count, const float* twr, const float* twi, Complex* out) {
    LastPassOnLanes<R>(re, im, count, twr, twi, out);
  }
};

void PassOdd(Complex* y, int sofar, int radix, int remain, const Complex* tw, const Complex* trig,
             Complex* scratch) {
  Complex* z = scratch;
  Complex* s = z + radix;
  Complex* d = s + radix / 2 + 1;
  const std::ptrdiff_t st = sofar;
  for (int g = 0; g < remain; ++g) {
    Complex* base = y + static_cast<std::ptrdiff_t>(g) * st * radix;
    for (std::ptrdiff_t off = 0; off < st; ++off) {
      z[0] = base[off];
      for (int k = 1; k < radix; ++k)
        z[k] = off == 0 ? base[off + k * st] : ComplexMul(base[off + k * st], tw[k * st + off]);
      KernelOdd(z, radix, trig, s, d);
      for (int k = 0; k < radix; ++k) base[off + k * st] = z[k];
    }
  }
}

void RunPass(Complex* y, int sofar, int radix, int remain, const Complex* tw, const Complex* trig,
             Complex* scratch) {
  switch (radix) {
    case 2: PassFixed<2>(y, sofar, remain, tw); break;
    case 3: PassFixed<3>(y, sofar, remain, tw); break;
    case 4: PassFixed<4>(y, sofar, remain, tw); break;
    case 5: PassFixed<5>(y, sofar, remain, tw); break;
    case 8: PassFixed<8>(y, sofar, remain, tw); break;
    case 10: PassFixed<10>(y, sofar, remain, tw); break;
    case 1: break;
    default: PassOdd(y, sofar, radix, remain, tw, trig, scratch); break;
  }
}

bool IsFixedRadix(int r) { return r == 2 || r == 3 || r == 4 || r == 5 || r == 8 || r == 10; }
std::size_t OddScratchSize(int r) { return static_cast<std::size_t>(r) + 2 * (r / 2 + 1); }

// The source index of every output position of the digit-reversed order.
void PermutationSources(const FftFactors& f, std::vector<int>& source) {
  const int n = f.n;
  source.assign(static_cast<std::size_t>(n), 0);
  std::array<int, MaxFactorCount + 2> count{};
  int k = 0;
  for (int i = 0; i < n - 1; ++i) {
    source[static_cast<std::size_t>(i)] = k;
    k += f.remain[1];
    ++count[1];
    int j = 1;
    while (j <= f.count && count[j] >= f.fact[j]) {
      count[j] = 0;
      k = k - f.remain[j - 1] + f.remain[j + 1];
      ++j;
      ++count[j];
    }
  }
  source[static_cast<std::size_t>(n - 1)] = n - 1;
}

// The 512-point transform (8 x 8 x 8) with AVX2 on processors that have it. Same layout as the
// lane form above with W = 8, one register per lane row, in three sweeps over the data: the
// gather fused with the first pass, the second pass, and the third pass fused with the turn of
// the lanes and the interleaving of the output. The same operations in the same order as the
// scalar kernels, without fused multiply-adds, so the results are the same bits.
//
// Inside a register the lanes are kept in the order 0 1 4 5 2 3 6 7 (what the deinterleaving
// shuffle gives without a cross-half step); the last pass reads its rows in that order too, so
// that the interleaving unpack writes out consecutive points.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define AEC_FFT_AVX2 1
#include <immintrin.h>

#define AEC_AVX2 __attribute__((target("avx2")))
#define AEC_AVX2_INLINE inline __attribute__((always_inline, target("avx2")))

struct V8 {
  __m256 r, i;
};
AEC_AVX2_INLINE V8 Add(V8 a, V8 b) { return {_mm256_add_ps(a.r, b.r), _mm256_add_ps(a.i, b.i)}; }
AEC_AVX2_INLINE V8 Sub(V8 a, V8 b) { return {_mm256_sub_ps(a.r, b.r), _mm256_sub_ps(a.i, b.i)}; }
// a times the twiddle (wr, wi): (ar wr - ai wi, ai wr + ar wi).
AEC_AVX2_INLINE V8 Twiddle(V8 a, __m256 wr, __m256 wi) {
  return {_mm256_sub_ps(_mm256_mul_ps(a.r, wr), _mm256_mul_ps(a.i, wi)),
          _mm256_add_ps(_mm256_mul_ps(a.i, wr), _mm256_mul_ps(a.r, wi))};
}

// Kernel4 and Kernel8 above, eight groups at once.
AEC_AVX2_INLINE void Kernel4x8(V8& a, V8& b, V8& c, V8& d) {
  const V8 t1 = Add(a, c), t2 = Add(b, d), m2 = Sub(a, c), dd = Sub(b, d);
  a = Add(t1, t2);
  c = Sub(t1, t2);
  b = {_mm256_add_ps(m2.r, dd.i), _mm256_sub_ps(m2.i, dd.r)};  // m2 + (-i) dd
  d = {_mm256_sub_ps(m2.r, dd.i), _mm256_add_ps(m2.i, dd.r)};  // m2 - (-i) dd
}
AEC_AVX2_INLINE void Kernel8x8(V8* z) {
  Kernel4x8(z[0], z[2], z[4], z[6]);
  Kernel4x8(z[1], z[3], z[5], z[7]);
  const __m256 c8 = _mm256_set1_ps(C8);
  const V8 b1 = z[3], b2 = z[5], b3 = z[7];
  z[3] = {_mm256_mul_ps(c8, _mm256_add_ps(b1.r, b1.i)), _mm256_mul_ps(c8, _mm256_sub_ps(b1.i, b1.r))};
  const __m256 s3 = _mm256_add_ps(b3.r, b3.i);
  z[7] = {_mm256_mul_ps(c8, _mm256_sub_ps(b3.i, b3.r)), _mm256_mul_ps(c8, _mm256_xor_ps(s3, _mm256_set1_ps(-0.0f)))};
  V8 o[8];
  for (int k = 0; k < 4; ++k) {
    if (k == 2) {  // b2 = (b2.im, -b2.re)
      o[2] = {_mm256_add_ps(z[4].r, b2.i), _mm256_sub_ps(z[4].i, b2.r)};
      o[6] = {_mm256_sub_ps(z[4].r, b2.i), _mm256_add_ps(z[4].i, b2.r)};
      continue;
    }
    o[k] = Add(z[2 * k], z[2 * k + 1]);
    o[k + 4] = Sub(z[2 * k], z[2 * k + 1]);
  }
  for (int k = 0; k < 8; ++k) z[k] = o[k];
}

// Eight complex values from interleaved memory: real and imaginary parts in lane order
// 0 1 4 5 2 3 6 7.
AEC_AVX2_INLINE V8 LoadSplit(const Complex* p) {
  const __m256 a = _mm256_loadu_ps(&p[0].re), b = _mm256_loadu_ps(&p[4].re);
  return {_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)), _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))};
}

// t[c] element r = x[r] element c.
AEC_AVX2_INLINE void Transpose8(__m256* x) {
  const __m256 t0 = _mm256_unpacklo_ps(x[0], x[1]), t1 = _mm256_unpackhi_ps(x[0], x[1]);
  const __m256 t2 = _mm256_unpacklo_ps(x[2], x[3]), t3 = _mm256_unpackhi_ps(x[2], x[3]);
  const __m256 t4 = _mm256_unpacklo_ps(x[4], x[5]), t5 = _mm256_unpackhi_ps(x[4], x[5]);
  const __m256 t6 = _mm256_unpacklo_ps(x[6], x[7]), t7 = _mm256_unpackhi_ps(x[6], x[7]);
  const __m256 u0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 u1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 u2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 u3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 u4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 u5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 u6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 u7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
  x[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
  x[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
  x[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
  x[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
  x[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
  x[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
  x[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
  x[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
}

constexpr int LaneOrder[8] = {0, 1, 4, 5, 2, 3, 6, 7};  // its own inverse

// source: the 64 lane sources of the permutation; tw2: the second pass's twiddles
// (tw2[k * 8 + d], split); tw3: the third pass's, tw3[k * 64 + e0 + r] for the point
// d = e0 + LaneOrder[r]; re, im: 512 floats each of working space.
AEC_AVX2 void Fft512Avx2(const Complex* __restrict in, const int* __restrict source, const float* __restrict tw2r,
                         const float* __restrict tw2i, const float* __restrict tw3r, const float* __restrict tw3i,
                         float* __restrict re, float* __restrict im, Complex* __restrict out) {
  V8 z[8];
  // Pass 1 (sofar 1): element e = 8 g + k gathers its lane row from in[source[e]...].
  for (int g = 0; g < 8; ++g) {
    for (int k = 0; k < 8; ++k) z[k] = LoadSplit(in + source[8 * g + k]);
    Kernel8x8(z);
    for (int k = 0; k < 8; ++k) {
      _mm256_storeu_ps(re + 8 * (8 * g + k), z[k].r);
      _mm256_storeu_ps(im + 8 * (8 * g + k), z[k].i);
    }
  }
  // Pass 2 (sofar 8): points d + 8 k, the same twiddle across a row.
  for (int d = 0; d < 8; ++d) {
    for (int k = 0; k < 8; ++k) {
      const V8 a{_mm256_loadu_ps(re + 8 * (d + 8 * k)), _mm256_loadu_ps(im + 8 * (d + 8 * k))};
      z[k] = Twiddle(a, _mm256_broadcast_ss(tw2r + 8 * k + d), _mm256_broadcast_ss(tw2i + 8 * k + d));
    }
    Kernel8x8(z);
    for (int k = 0; k < 8; ++k) {
      _mm256_storeu_ps(re + 8 * (d + 8 * k), z[k].r);
      _mm256_storeu_ps(im + 8 * (d + 8 * k), z[k].i);
    }
  }
  // Pass 3 (sofar 64): eight points d at a time; after the turn, register c holds the point
  // k = LaneOrder[c] of the rows d = e0 + LaneOrder[r].
  for (int e0 = 0; e0 < 64; e0 += 8) {
    __m256 xr[8], xi[8];
    for (int r = 0; r < 8; ++r) {
      xr[r] = _mm256_loadu_ps(re + 8 * (e0 + LaneOrder[r]));
      xi[r] = _mm256_loadu_ps(im + 8 * (e0 + LaneOrder[r]));
    }
    Transpose8(xr);
    Transpose8(xi);
    for (int k = 0; k < 8; ++k) {
      const V8 a{xr[LaneOrder[k]], xi[LaneOrder[k]]};
      z[k] = Twiddle(a, _mm256_loadu_ps(tw3r + 64 * k + e0), _mm256_loadu_ps(tw3i + 64 * k + e0));
    }
    Kernel8x8(z);
    for (int k = 0; k < 8; ++k) {
      float* o = &out[64 * k + e0].re;
      _mm256_storeu_ps(o, _mm256_unpacklo_ps(z[k].r, z[k].i));
      _mm256_storeu_ps(o + 8, _mm256_unpackhi_ps(z[k].r, z[k].i));
    }
  }
}

// The 60-point transform with AVX2: 60 = 5 x 12 by Cooley-Tukey, n = 12 q + r and
// k = k1 + 5 k2 (q, k1 < 5; r, k2 < 12):
//   X[k1 + 5 k2] = sum over r of W12^(r k2) W60^(r k1) (sum over q of x[12 q + r] W5^(q k1)).
// The five input rows of twelve consecutive points load straight into registers (lanes r,
// eight in a 256-bit register in the order LoadOrder, four in a 128-bit one); the radix-5
// kernel runs across the rows, the twiddles W60^(r k1) follow, one turn of the registers
// puts k1 into the lanes, and the 12-point transform runs across registers as a
// prime-factor 3 x 4 (no twiddles inside): r = (4 a + 3 b) mod 12 in, k2 = (4 ka + 9 kb)
// mod 12 out. Each result register holds k1 = 0..4 of one k2, five consecutive outputs.
// Every input is read before anything is written, so in == out works as it is.
constexpr int LoadOrder[8] = {0, 1, 4, 5, 2, 3, 6, 7};  // the r of each element after LoadSplit

AEC_AVX2_INLINE __m256 VAdd(__m256 a, __m256 b) { return _mm256_add_ps(a, b); }
AEC_AVX2_INLINE __m128 VAdd(__m128 a, __m128 b) { return _mm_add_ps(a, b); }
AEC_AVX2_INLINE __m256 VSub(__m256 a, __m256 b) { return _mm256_sub_ps(a, b); }
AEC_AVX2_INLINE __m128 VSub(__m128 a, __m128 b) { return _mm_sub_ps(a, b); }
AEC_AVX2_INLINE __m256 VMul(float c, __m256 a) { return _mm256_mul_ps(_mm256_set1_ps(c), a); }
AEC_AVX2_INLINE __m128 VMul(float c, __m128 a) { return _mm_mul_ps(_mm_set1_ps(c), a); }

// Kernel3, Kernel4 and Kernel5 above on vectors of independent groups.
template <class T>
AEC_AVX2_INLINE void Kernel3v(T* re, T* im, int i0, int i1, int i2) {
  const T tr = VAdd(re[i1], re[i2]), ti = VAdd(im[i1], im[i2]);
  const T z0r = VAdd(re[i0], tr), z0i = VAdd(im[i0], ti);
  const T mr = VAdd(z0r, VMul(C3a, tr)), mi = VAdd(z0i, VMul(C3a, ti));
  const T sr = VMul(C3b, VSub(im[i1], im[i2])), si = VMul(C3b, VSub(re[i2], re[i1]));
  re[i0] = z0r;
  im[i0] = z0i;
  re[i1] = VAdd(mr, sr);
  im[i1] = VAdd(mi, si);
  re[i2] = VSub(mr, sr);
  im[i2] = VSub(mi, si);
}
template <class T>
AEC_AVX2_INLINE void Kernel4v(T* re, T* im, int a, int b, int c, int d) {
  const T t1r = VAdd(re[a], re[c]), t1i = VAdd(im[a], im[c]);
  const T t2r = VAdd(re[b], re[d]), t2i = VAdd(im[b], im[d]);
  const T m2r = VSub(re[a], re[c]), m2i = VSub(im[a], im[c]);
  const T dr = VSub(re[b], re[d]), di = VSub(im[b], im[d]);
  re[a] = VAdd(t1r, t2r);
  im[a] = VAdd(t1i, t2i);
  re[b] = VAdd(m2r, di);
  im[b] = VSub(m2i, dr);
  re[c] = VSub(t1r, t2r);
  im[c] = VSub(t1i, t2i);
  re[d] = VSub(m2r, di);
  im[d] = VAdd(m2i, dr);
}
template <class T>
AEC_AVX2_INLINE void Kernel5v(T* re, T* im) {
  const T t1r = VAdd(re[1], re[4]), t1i = VAdd(im[1], im[4]);
  const T t2r = VAdd(re[2], re[3]), t2i = VAdd(im[2], im[3]);
  const T t3r = VSub(re[1], re[4]), t3i = VSub(im[1], im[4]);
  const T t4r = VSub(re[3], re[2]), t4i = VSub(im[3], im[2]);
  const T t5r = VAdd(t1r, t2r), t5i = VAdd(t1i, t2i);
  const T a0r = VAdd(re[0], t5r), a0i = VAdd(im[0], t5i);
  const T m1r = VMul(C51, t5r), m1i = VMul(C51, t5i);
  const T m2r = VMul(C52, VSub(t1r, t2r)), m2i = VMul(C52, VSub(t1i, t2i));
  const T m3r = VMul(-C53, VAdd(t3i, t4i)), m3i = VMul(C53, VAdd(t3r, t4r));
  const T m4r = VMul(-C54, t4i), m4i = VMul(C54, t4r);
  const T m5r = VMul(-C55, t3i), m5i = VMul(C55, t3r);
  const T s1r = VAdd(a0r, m1r), s1i = VAdd(a0i, m1i);
  const T s2r = VAdd(s1r, m2r), s2i = VAdd(s1i, m2i);
  const T s4r = VSub(s1r, m2r), s4i = VSub(s1i, m2i);
  const T s3r = VSub(m3r, m4r), s3i = VSub(m3i, m4i);
  const T s5r = VAdd(m3r, m5r), s5i = VAdd(m3i, m5i);
  re[0] = a0r;
  im[0] = a0i;
  re[1] = VAdd(s2r, s3r);
  im[1] = VAdd(s2i, s3i);
  re[2] = VAdd(s4r, s5r);
  im[2] = VAdd(s4i, s5i);
  re[3] = VSub(s4r, s5r);
  im[3] = VSub(s4i, s5i);
  re[4] = VSub(s2r, s3r);
  im[4] = VSub(s2i, s3i);
}

// W60^(r k1) for k1 = 1..4, row k1 - 1: elements 0..7 for r = LoadOrder[e], 8..11 for r = e.
struct Fft60Twiddles {
  alignas(32) float re[4][12];
  alignas(32) float im[4][12];
};
const Fft60Twiddles& TwiddlesOf60() {
  static const Fft60Twiddles t = [] {
    Fft60Twiddles w{};
    for (int k1 = 1; k1 <= 4; ++k1)
      for (int e = 0; e < 12; ++e) {
        const int r = e < 8 ? LoadOrder[e] : e;
        const double a = -2.0 * std::numbers::pi * ((r * k1) % 60) / 60.0;
        w.re[k1 - 1][e] = static_cast<float>(std::cos(a));
        w.im[k1 - 1][e] = static_cast<float>(std::sin(a));
      }
    return w;
  }();
  return t;
}

// The slot (4 ka + 3 kb) mod 12 of the 12-point transform holds k2 = (4 ka + 9 kb) mod 12.
constexpr std::array<int, 12> K2OfSlot = [] {
  std::array<int, 12> k2{};
  for (int ka = 0; ka < 3; ++ka)
    for (int kb = 0; kb < 4; ++kb) k2[static_cast<std::size_t>((4 * ka + 3 * kb) % 12)] = (4 * ka + 9 * kb) % 12;
  return k2;
}();

AEC_AVX2 void Fft60Avx2(const Complex* in, Complex* out, const Fft60Twiddles& tw) {
  __m256 ar[5], ai[5];  // r = LoadOrder[e]
  __m128 br[5], bi[5];  // r = 8 + e
  for (int q = 0; q < 5; ++q) {
    const Complex* p = in + 12 * q;
    const V8 a = LoadSplit(p);
    ar[q] = a.r;
    ai[q] = a.i;
    const __m128 c = _mm_loadu_ps(&p[8].re), d = _mm_loadu_ps(&p[10].re);
    br[q] = _mm_shuffle_ps(c, d, _MM_SHUFFLE(2, 0, 2, 0));
    bi[q] = _mm_shuffle_ps(c, d, _MM_SHUFFLE(3, 1, 3, 1));
  }
  Kernel5v(ar, ai);
  Kernel5v(br, bi);
  for (int k1 = 1; k1 < 5; ++k1) {
    const __m256 wr = _mm256_loadu_ps(tw.re[k1 - 1]), wi = _mm256_loadu_ps(tw.im[k1 - 1]);
    const V8 t = Twiddle(V8{ar[k1], ai[k1]}, wr, wi);
    ar[k1] = t.r;
    ai[k1] = t.i;
    const __m128 vr = _mm_loadu_ps(tw.re[k1 - 1] + 8), vi = _mm_loadu_ps(tw.im[k1 - 1] + 8);
    const __m128 xr = br[k1], xi = bi[k1];
    br[k1] = _mm_sub_ps(_mm_mul_ps(xr, vr), _mm_mul_ps(xi, vi));
    bi[k1] = _mm_add_ps(_mm_mul_ps(xi, vr), _mm_mul_ps(xr, vi));
  }
  // The turn: element l of every register after it holds k1 = 0, 1, 4, -, 2, 3, -, - for
  // l = 0..7, so that interleaving with unpacklo gives k1 = 0..3 in a row and unpackhi k1 = 4.
  const __m256 zero = _mm256_setzero_ps();
  __m256 xr[8] = {ar[0], ar[1], ar[4], zero, ar[2], ar[3], zero, zero};
  __m256 xi[8] = {ai[0], ai[1], ai[4], zero, ai[2], ai[3], zero, zero};
  __m256 yr[8] = {_mm256_castps128_ps256(br[0]),
                  _mm256_castps128_ps256(br[1]),
                  _mm256_castps128_ps256(br[4]),
                  zero,
                  _mm256_castps128_ps256(br[2]),
                  _mm256_castps128_ps256(br[3]),
                  zero,
                  zero};
  __m256 yi[8] = {_mm256_castps128_ps256(bi[0]),
                  _mm256_castps128_ps256(bi[1]),
                  _mm256_castps128_ps256(bi[4]),
                  zero,
                  _mm256_castps128_ps256(bi[2]),
                  _mm256_castps128_ps256(bi[3]),
                  zero,
                  zero};
  Transpose8(xr);
  Transpose8(xi);
  Transpose8(yr);
  Transpose8(yi);
  __m256 zr[12], zi[12];  // by r
  for (int c = 0; c < 8; ++c) {
    zr[LoadOrder[c]] = xr[c];
    zi[LoadOrder[c]] = xi[c];
  }
  for (int c = 0; c < 4; ++c) {
    zr[8 + c] = yr[c];
    zi[8 + c] = yi[c];
  }
  for (int b = 0; b < 4; ++b) Kernel3v(zr, zi, (3 * b) % 12, (4 + 3 * b) % 12, (8 + 3 * b) % 12);
  for (int ka = 0; ka < 3; ++ka)
    Kernel4v(zr, zi, (4 * ka) % 12, (4 * ka + 3) % 12, (4 * ka + 6) % 12, (4 * ka + 9) % 12);
  for (int s = 0; s < 12; ++s) {
    Complex* o = out + 5 * K2OfSlot[static_cast<std::size_t>(s)];
    _mm256_storeu_ps(&o[0].re, _mm256_unpacklo_ps(zr[s], zi[s]));
    _mm_storel_pi(reinterpret_cast<__m64*>(&o[4].re), _mm256_castps256_ps128(_mm256_unpackhi_ps(zr[s], zi[s])));
  }
}

bool CpuHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#else
bool CpuHasAvx2() { return false; }
#endif

std::atomic<bool> portableOnly{false};
thread_local FftPath lastPath = FftPath::Portable;

// The one place every vector path asks, so that the portable switch holds at every length.
bool VectorPathAllowed() { return CpuHasAvx2() && !portableOnly.load(std::memory_order_relaxed); }

// Everything a transform of one length needs, prepared once.
struct FftPlan {
  FftFactors factors;
  std::vector<int> source;
  std::vector<Complex> twiddles;  // the passes' tables one after the other
  std::array<std::size_t, MaxFactorCount + 2> twiddleAt{};
  std::vector<Complex> trig;  // odd-radix passes only
  std::array<std::size_t, MaxFactorCount + 2> trigAt{};
  std::vector<Complex> scratch;  // odd kernel's working values
  std::vector<Complex> copy;     // the input of an in-place call
  // The lane form, for lengths of fixed radices only.
  bool lanes = false;
  int laneWidth = 0, laneCount = 0;  // W = fact[m], n / W elements
  std::vector<float> laneRe, laneIm, turnRe, turnIm, twRe, twIm;
  // The AVX2 form of n = 512: the last pass's twiddles in the order its registers hold the points.
  bool avx2 = false;
  std::vector<float> lastTwRe, lastTwIm;

  explicit FftPlan(const FftFactors& f) : factors(f) {
    PermutationSources(f, source);
    std::size_t twTotal = 0, trigTotal = 0, scratchMax = 0;
    for (int i = 1; i <= f.count; ++i) {
      twiddleAt[i] = twTotal;
      trigAt[i] = trigTotal;
      if (f.sofar[i] > 1) twTotal += static_cast<std::size_t>(f.sofar[i]) * f.fact[i];
      if (!IsFixedRadix(f.fact[i]) && f.fact[i] > 1) {
        trigTotal += static_cast<std::size_t>(f.fact[i]);
        scratchMax = std::max(scratchMax, OddScratchSize(f.fact[i]));
      }
    }
    twiddles.resize(twTotal);
    trig.resize(trigTotal);
    scratch.resize(scratchMax);
    copy.resize(static_cast<std::size_t>(f.n));
    for (int i = 1; i <= f.count; ++i) {
      if (f.sofar[i] > 1) BuildTwiddles(f.sofar[i], f.fact[i], twiddles.data() + twiddleAt[i]);
      if (!IsFixedRadix(f.fact[i]) && f.fact[i] > 1) BuildTrig(f.fact[i], trig.data() + trigAt[i]);
    }
    lanes = f.count >= 2;
    for (int i = 1; i <= f.count; ++i) lanes = lanes && IsFixedRadix(f.fact[i]);
    if (lanes) {
      laneWidth = f.fact[f.count];
      laneCount = f.n / laneWidth;
      source.resize(static_cast<std::size_t>(laneCount));
      laneRe.resize(static_cast<std::size_t>(f.n));
      laneIm.resize(static_cast<std::size_t>(f.n));
      turnRe.resize(static_cast<std::size_t>(f.n));
      turnIm.resize(static_cast<std::size_t>(f.n));
      twRe.resize(twiddles.size());
      twIm.resize(twiddles.size());
      for (std::size_t i = 0; i < twiddles.size(); ++i) {
        twRe[i] = twiddles[i].re;
        twIm[i] = twiddles[i].im;
      }
      copy.clear();  // the lanes hold the input before the output is written
#ifdef AEC_FFT_AVX2
      avx2 = f.n == 512 && f.count == 3 && f.fact[1] == 8 && f.fact[2] == 8 && f.fact[3] == 8 && CpuHasAvx2();
      if (avx2) {
        lastTwRe.resize(512);
        lastTwIm.resize(512);
        for (int k = 0; k < 8; ++k)
          for (int e0 = 0; e0 < 64; e0 += 8)
            for (int r = 0; r < 8; ++r) {
              const std::size_t from = twiddleAt[3] + static_cast<std::size_t>(64 * k + e0 + LaneOrder[r]);
              lastTwRe[static_cast<std::size_t>(64 * k + e0 + r)] = twRe[from];
              lastTwIm[static_cast<std::size_t>(64 * k + e0 + r)] = twIm[from];
            }
      }
#endif
    }
  }

  void RunAvx2(const Complex* input, Complex* output) {
#ifdef AEC_FFT_AVX2
    Fft512Avx2(input, source.data(), twRe.data() + twiddleAt[2], twIm.data() + twiddleAt[2], lastTwRe.data(),
               lastTwIm.data(), laneRe.data(), laneIm.data(), output);
#else
    RunLanes(input, output);
#endif
  }

  void RunLanes(const Complex* input, Complex* output) {
    const FftFactors& f = factors;
    GatherLanes(input, source.data(), laneCount, laneWidth, laneRe.data(), laneIm.data());
    for (int i = 1; i < f.count; ++i)
      ForRadix<LanePassOf>(f.fact[i], laneRe.data(), laneIm.data(), laneWidth, f.sofar[i],
                           f.remain[i] / laneWidth, twRe.data() + twiddleAt[i], twIm.data() + twiddleAt[i]);
    const int m = f.count;
    if (laneCount < 8) {
      ForRadix<LastPassOnLanesOf>(f.fact[m], laneRe.data(), laneIm.data(), laneCount, twRe.data() + twiddleAt[m],
                                  twIm.data() + twiddleAt[m], output);
      return;
    }
    TransposeLanes(laneRe.data(), turnRe.data(), laneCount, laneWidth);
    TransposeLanes(laneIm.data(), turnIm.data(), laneCount, laneWidth);
    ForRadix<LastLanePassOf>(f.fact[m], turnRe.data(), turnIm.data(), laneCount, twRe.data() + twiddleAt[m],
                             twIm.data() + twiddleAt[m], output);
  }
};

// The last few lengths used on this thread keep their plans.
FftPlan& PlanFor(int n) {
  constexpr int Slots = 4;
  thread_local std::array<std::unique_ptr<FftPlan>, Slots> plans;
  thread_local int next = 0;
  for (auto& p : plans)
    if (p && p->factors.n == n) return *p;
  const FftFactors f = FftFactorize(n);
  if (f.fact[1] > cMaxPrimeFactor) throw FftLengthError();
  auto& slot = plans[static_cast<std::size_t>(next)];
  next = (next + 1) % Slots;
  slot = std::make_unique<FftPlan>(f);
  return *slot;
}

}  // namespace

FftFactors FftFactorize(int n) {
  FftFactors f;
  f.n = n;
  if (n <= 0) return f;
  std::array<int, MaxFactorCount + 2> list{};
  int count = 0;
  if (n == 1) {
    list[count++] = 1;
  } else {
    int rest = n;
    for (int r : {10, 8, 5, 4, 3, 2}) {
      while (rest > 1 && rest % r == 0) {
        rest /= r;
        list[count++] = r;
      }
    }
    // A lone 2 after an 8 makes two radix-4 passes instead of an 8 and a 2.
    if (count > 0 && list[count - 1] == 2) {
      for (int i = count - 2; i >= 0; --i) {
        if (list[i] == 8) {
          list[i] = 4;
          list[count - 1] = 4;
          break;
        }
      }
    }
    if (rest > 1) {
      const int root = static_cast<int>(std::sqrt(static_cast<double>(rest)));
      for (int k = 2; k <= root; ++k) {
        while (rest % k == 0) {
          rest /= k;
          list[count++] = k;
        }
      }
      if (rest > 1) list[count++] = rest;
    }
  }
  f.count = count;
  for (int i = 1; i <= count; ++i) f.fact[i] = list[count - i];
  f.remain[0] = n;
  f.sofar[1] = 1;
  for (int i = 1; i <= count; ++i) {
    f.sofar[i + 1] = f.sofar[i] * f.fact[i];
    f.remain[i] = f.remain[i - 1] / f.fact[i];
  }
  return f;
}

void FftPermute(const FftFactors& factors, const Complex* input, Complex* output) {
  if (factors.n <= 0) return;
  std::vector<int> source;
  PermutationSources(factors, source);
  for (int i = 0; i < factors.n; ++i) output[i] = input[source[static_cast<std::size_t>(i)]];
}

void FftPass(Complex* y, int sofar, int radix, int remain) {
  if (radix <= 1 || remain <= 0 || sofar <= 0) return;
  std::vector<Complex> tw(sofar > 1 ? static_cast<std::size_t>(sofar) * radix : 0);
  if (sofar > 1) BuildTwiddles(sofar, radix, tw.data());
  std::vector<Complex> trig, scratch;
  if (!IsFixedRadix(radix)) {
    trig.resize(static_cast<std::size_t>(radix));
    BuildTrig(radix, trig.data());
    scratch.resize(OddScratchSize(radix));
  }
  RunPass(y, sofar, radix, remain, tw.data(), trig.data(), scratch.data());
}

void Fft(const Complex* input, Complex* output, int n) {
  lastPath = FftPath::Portable;
  if (n <= 0) return;
  if (n == 1) {
    output[0] = input[0];
    return;
  }
#ifdef AEC_FFT_AVX2
  if (n == 60 && VectorPathAllowed()) {
    lastPath = FftPath::Vector;
    Fft60Avx2(input, output, TwiddlesOf60());
    return;
  }
#endif
  FftPlan& plan = PlanFor(n);
  if (plan.avx2 && VectorPathAllowed()) {
    lastPath = FftPath::Vector;
    plan.RunAvx2(input, output);
    return;
  }
  if (plan.lanes) {
    plan.RunLanes(input, output);
    return;
  }
  const Complex* src = input;
  const std::less<const Complex*> before;
  const bool overlap = !before(input + n - 1, output) && !before(output + n - 1, input);
  if (overlap) {
    std::copy(input, input + n, plan.copy.begin());
    src = plan.copy.data();
  }
  const int* source = plan.source.data();
  for (int i = 0; i < n; ++i) output[i] = src[source[i]];
  const FftFactors& f = plan.factors;
  for (int i = 1; i <= f.count; ++i)
    RunPass(output, f.sofar[i], f.fact[i], f.remain[i], plan.twiddles.data() + plan.twiddleAt[i],
            plan.trig.data() + plan.trigAt[i], plan.scratch.data());
}

void FftUsePortablePath(bool portable) { portableOnly.store(portable, std::memory_order_relaxed); }
bool FftHasVectorPath() { return CpuHasAvx2(); }
FftPath FftLastPath() { return lastPath; }

}  // namespace eq
