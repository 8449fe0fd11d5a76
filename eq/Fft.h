// Forward mixed-radix FFT of single-precision complex arrays, any length whose prime factors
// do not exceed cMaxPrimeFactor: factorisation, digit-reversed permutation, then one pass per
// factor with the radix 2, 3, 4, 5, 8, 10 kernels or the direct kernel of an odd prime.
//
// Contract: out[k] = sum over j of in[j] * exp(-2 pi i j k / n), k = 0..n-1, no scaling.
// Only the first n elements are touched; in == out is allowed (works through a copy held by
// the transform); otherwise the input is left unchanged.
#pragma once

#include <array>
#include <stdexcept>

#include "eq/Complex.h"

namespace eq {

inline constexpr int cMaxPrimeFactor = 1021;
inline constexpr int MaxFactorCount = 20;

// Raised, before anything is written, for a length with a prime factor above cMaxPrimeFactor.
class FftLengthError : public std::domain_error {
 public:
  FftLengthError();
};
inline constexpr const char* FftLengthMessage =
    "Prime factor for FFT length too large. Change value for cMaxPrimeFactor in FFTs unit";

// The radices of one transform, 1-based as the passes use them: fact[1..count] in the order
// the passes apply them, sofar[i] = product of fact[1..i-1], remain[i] = n / product of
// fact[1..i] (remain[0] = n).
struct FftFactors {
  int n = 0;
  int count = 0;
  std::array<int, MaxFactorCount + 2> fact{};
  std::array<int, MaxFactorCount + 2> sofar{};
  std::array<int, MaxFactorCount + 2> remain{};
};

// n = 1 gives the single factor 1; n <= 0 gives no factor.
FftFactors FftFactorize(int n);

// Copies input into output in mixed-radix digit-reversed order (input != output).
void FftPermute(const FftFactors& factors, const Complex* input, Complex* output);

// One pass over y in place: groups of `radix` points `sofar` apart, twiddled and transformed.
// Builds its own tables; Fft uses prepared ones.
void FftPass(Complex* y, int sofar, int radix, int remain);

void Fft(const Complex* input, Complex* output, int n);

// n = 512 and n = 60 have hand-vectorised paths for processors with AVX2, taken when the
// processor has it (FftHasVectorPath). FftUsePortablePath(true) makes every later call, on any
// thread and at every length, take the portable path instead. At 512 both give the same bits;
// at 60 the vector path factors the length another way (5 x 12) and agrees to rounding. Tests
// compare them, and FftLastPath tells which of the two the last call on this thread took.
void FftUsePortablePath(bool portable);
bool FftHasVectorPath();

enum class FftPath { Portable, Vector };
FftPath FftLastPath();

}  // namespace eq
