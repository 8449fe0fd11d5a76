// The mixed-radix FFT against the defining sum, its factorisation, in-place calls and the
// length error.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "eq/Fft.h"

namespace {

using eq::Complex;

// A signal without symmetries, so that a wrong twiddle or index shows in every bin.
std::vector<Complex> TestSignal(int n) {
  std::vector<Complex> v(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j)
    v[static_cast<std::size_t>(j)] =
        eq::ComplexMake(static_cast<float>(std::sin(0.7 * j) + 0.3 * std::cos(2.9 * j * j)),
                        static_cast<float>(std::cos(1.3 * j) - 0.2));
  return v;
}

struct LongComplex {
  long double re = 0, im = 0;
};

// out[k] = sum over j of in[j] exp(-2 pi i j k / n), in long double.
std::vector<LongComplex> DefiningSum(const std::vector<Complex>& in) {
  const long long n = static_cast<long long>(in.size());
  std::vector<LongComplex> out(in.size());
  const long double pi = std::numbers::pi_v<long double>;
  for (long long k = 0; k < n; ++k) {
    long double sr = 0, si = 0;
    for (long long j = 0; j < n; ++j) {
      const long double a = -2 * pi * static_cast<long double>((j * k) % n) / n;
      const long double c = std::cos(a), s = std::sin(a);
      const Complex x = in[static_cast<std::size_t>(j)];
      sr += x.re * c - x.im * s;
      si += x.re * s + x.im * c;
    }
    out[static_cast<std::size_t>(k)] = {sr, si};
  }
  return out;
}

std::vector<int> Factors(int n) {
  const eq::FftFactors f = eq::FftFactorize(n);
  return std::vector<int>(f.fact.begin() + 1, f.fact.begin() + 1 + f.count);
}

TEST(FftFactorize, OrdersTheRadicesAsThePassesApplyThem) {
  struct Case {
    int n;
    std::vector<int> factors;
  };
  const Case cases[] = {
      {512, {8, 8, 8}},     {1024, {4, 4, 8, 8}},
      {6, {2, 3}},          {1, {1}},
      {16, {4, 4}},         {48, {4, 3, 4}},
      {160, {4, 4, 10}},    {60, {2, 3, 10}},
      {1000, {10, 10, 10}}, {77, {11, 7}},
      {1021, {1021}},       {2 * 1031, {1031, 2}},
      {49 * 3, {7, 7, 3}},  {2, {2}},
      {32, {4, 8}},         {7 * 7 * 11 * 8, {11, 7, 7, 8}},
  };
  for (const Case& c : cases) EXPECT_EQ(Factors(c.n), c.factors) << "n = " << c.n;
  EXPECT_EQ(eq::FftFactorize(0).count, 0);
}

TEST(FftFactorize, FillsSofarAndRemain) {
  const eq::FftFactors f = eq::FftFactorize(512);
  EXPECT_EQ(f.sofar[1], 1);
  EXPECT_EQ(f.sofar[2], 8);
  EXPECT_EQ(f.sofar[3], 64);
  EXPECT_EQ(f.remain[0], 512);
  EXPECT_EQ(f.remain[1], 64);
  EXPECT_EQ(f.remain[2], 8);
  EXPECT_EQ(f.remain[3], 1);
}

// The relative RMS error of `out` against `ref`, and the bound the transforms are held to.
template <class Ref>
double RelativeError(const std::vector<Complex>& out, const std::vector<Ref>& ref) {
  long double errSq = 0, refSq = 0;
  for (std::size_t k = 0; k < out.size(); ++k) {
    const long double rr = ref[k].re, ri = ref[k].im;
    const long double dr = out[k].re - rr, di = out[k].im - ri;
    errSq += dr * dr + di * di;
    refSq += rr * rr + ri * ri;
  }
  return refSq > 0 ? static_cast<double>(std::sqrt(errSq / refSq)) : INFINITY;
}
double Tolerance(int n) { return 4.0 * FLT_EPSILON * std::log2(static_cast<double>(n) + 1.0); }

// Rounding of single precision: the error, measured against the size of the result, grows
// with log2(n); a wrong twiddle, kernel or index gives errors of order 1.
// Runs the body once on the path the processor takes and once on the portable path.
class EachPath : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { eq::FftUsePortablePath(GetParam()); }
  void TearDown() override { eq::FftUsePortablePath(false); }
};
INSTANTIATE_TEST_SUITE_P(Fft, EachPath, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Portable" : "Best"; });

TEST_P(EachPath, AgreesWithTheDefiningSum) {
  for (int n : {512, 6, 60, 1000, 77, 1021, 1024, 2, 3, 4, 5, 7, 8, 10, 16, 48, 160, 49 * 3, 2 * 3 * 5 * 7 * 11}) {
    const std::vector<Complex> in = TestSignal(n);
    std::vector<Complex> out(in.size());
    eq::Fft(in.data(), out.data(), n);
    EXPECT_LT(RelativeError(out, DefiningSum(in)), Tolerance(n)) << "n = " << n;
    if (GetParam()) EXPECT_EQ(eq::FftLastPath(), eq::FftPath::Portable) << "n = " << n;
  }
}

TEST(Fft, ImpulseAndConstant) {
  constexpr int n = 512;
  std::vector<Complex> impulse(n), out(n);
  impulse[0] = eq::ComplexMake(1, 0);
  eq::Fft(impulse.data(), out.data(), n);
  for (int k = 0; k < n; ++k) {
    // Every pass only adds zeros to the one non-zero value, so the result is exact.
    EXPECT_EQ(out[static_cast<std::size_t>(k)].re, 1.0f) << k;
    EXPECT_EQ(out[static_cast<std::size_t>(k)].im, 0.0f) << k;
  }
  std::vector<Complex> constant(n, eq::ComplexMake(1, 0));
  eq::Fft(constant.data(), out.data(), n);
  EXPECT_NEAR(out[0].re, 512.0f, 1e-3f);
  EXPECT_NEAR(out[0].im, 0.0f, 1e-3f);
  for (int k = 1; k < n; ++k) {
    EXPECT_NEAR(out[static_cast<std::size_t>(k)].re, 0.0f, 1e-3f) << k;
    EXPECT_NEAR(out[static_cast<std::size_t>(k)].im, 0.0f, 1e-3f) << k;
  }
}

TEST_P(EachPath, InPlaceEqualsOutOfPlaceAndLeavesTheInputAlone) {
  for (int n : {512, 60, 77, 1021}) {
    const std::vector<Complex> original = TestSignal(n);
    std::vector<Complex> in = original, out(original.size());
    eq::Fft(in.data(), out.data(), n);
    EXPECT_EQ(in, original) << "n = " << n;
    std::vector<Complex> inPlace = original;
    eq::Fft(inPlace.data(), inPlace.data(), n);
    EXPECT_EQ(inPlace, out) << "n = " << n;
  }
}

TEST(Fft, TouchesOnlyTheFirstNElements) {
  const Complex sentinel = eq::ComplexMake(-7, 7);
  std::vector<Complex> in = TestSignal(70), out(70, sentinel);
  eq::Fft(in.data(), out.data(), 60);
  for (std::size_t k = 60; k < 70; ++k) EXPECT_EQ(out[k], sentinel);
}

TEST(Fft, LengthsZeroAndOne) {
  const Complex sentinel = eq::ComplexMake(-7, 7);
  std::vector<Complex> in{eq::ComplexMake(2.5f, -1.5f)}, out{sentinel};
  eq::Fft(in.data(), out.data(), 0);
  EXPECT_EQ(out[0], sentinel);
  eq::Fft(in.data(), out.data(), 1);
  EXPECT_EQ(out[0], in[0]);
}

TEST(Fft, APrimeFactorAbove1021RaisesTheErrorAndWritesNothing) {
  constexpr int n = 2 * 1031;
  const Complex sentinel = eq::ComplexMake(-7, 7);
  const std::vector<Complex> in = TestSignal(n);
  std::vector<Complex> out(n, sentinel);
  try {
    eq::Fft(in.data(), out.data(), n);
    FAIL() << "no error for n = 2 x 1031";
  } catch (const eq::FftLengthError& e) {
    EXPECT_STREQ(e.what(), "Prime factor for FFT length too large. Change value for cMaxPrimeFactor in FFTs unit");
  }
  for (const Complex& c : out) ASSERT_EQ(c, sentinel);
  // In place the data stays as it was too.
  std::vector<Complex> data = in;
  EXPECT_THROW(eq::Fft(data.data(), data.data(), n), std::domain_error);
  EXPECT_EQ(data, in);
}

// The pieces Fft is made of: the permutation followed by one pass per factor.
TEST(Fft, PermutationAndPassesComposeTheTransform) {
  for (int n : {512, 1000, 77, 48}) {
    const std::vector<Complex> in = TestSignal(n);
    const eq::FftFactors f = eq::FftFactorize(n);
    std::vector<Complex> y(in.size()), expected(in.size());
    eq::FftPermute(f, in.data(), y.data());
    for (int i = 1; i <= f.count; ++i) eq::FftPass(y.data(), f.sofar[i], f.fact[i], f.remain[i]);
    eq::Fft(in.data(), expected.data(), n);
    EXPECT_EQ(y, expected) << "n = " << n;
  }
}

// What the vector paths are compared on: an impulse at every position (each tests one input's
// place and one output's) and the test signal at three scales, tiny and huge among them.
std::vector<std::vector<Complex>> VectorPathInputs(int n, float slope) {
  std::vector<std::vector<Complex>> inputs;
  for (int j = 0; j < n; ++j) {
    std::vector<Complex> impulse(static_cast<std::size_t>(n));
    impulse[static_cast<std::size_t>(j)] = eq::ComplexMake(1.0f - slope * j, 0.5f + 2 * slope * j);
    inputs.push_back(impulse);
  }
  for (float scale : {1.0f, 1e-30f, 3e30f}) {
    std::vector<Complex> v = TestSignal(n);
    for (Complex& c : v) c = eq::ComplexScale(c, scale);
    inputs.push_back(v);
  }
  return inputs;
}

// The transform of `in` by the vector path and by the portable one; each call must really
// take its path, or the comparison would hold one path against itself.
std::pair<std::vector<Complex>, std::vector<Complex>> BothPaths(const std::vector<Complex>& in) {
  const int n = static_cast<int>(in.size());
  std::vector<Complex> best(in.size()), portable(in.size());
  eq::Fft(in.data(), best.data(), n);
  EXPECT_EQ(eq::FftLastPath(), eq::FftPath::Vector) << "n = " << n;
  eq::FftUsePortablePath(true);
  eq::Fft(in.data(), portable.data(), n);
  EXPECT_EQ(eq::FftLastPath(), eq::FftPath::Portable) << "the portable switch was ignored at n = " << n;
  eq::FftUsePortablePath(false);
  return {best, portable};
}

// The vectorised path does the same operations in another memory order: the same bits as the
// portable path, for an impulse at every position (each one tests one source of the
// permutation and one column of twiddles) and for signals of several sizes.
TEST(Fft, VectorPathGivesThePortableBits) {
  if (!eq::FftHasVectorPath()) GTEST_SKIP() << "this processor takes the portable path only";
  constexpr int n = 512;
  for (const std::vector<Complex>& in : VectorPathInputs(n, 0.001f)) {
    const auto [best, portable] = BothPaths(in);
    ASSERT_EQ(best, portable);
  }
}

// The 60-point vector path (5 x 12) against the portable one (2 x 3 x 10): an impulse at every
// position tests each input's place and every output's, within the rounding the defining-sum
// test allows; in place too.
TEST(Fft, SixtyPointVectorPathAgreesWithThePortablePath) {
  if (!eq::FftHasVectorPath()) GTEST_SKIP() << "this processor takes the portable path only";
  constexpr int n = 60;
  int roundedApart = 0;
  for (const std::vector<Complex>& in : VectorPathInputs(n, 0.01f)) {
    const auto [best, portable] = BothPaths(in);
    ASSERT_LT(RelativeError(best, portable), Tolerance(n));
    if (best != portable) ++roundedApart;
    std::vector<Complex> inPlace = in;
    eq::Fft(inPlace.data(), inPlace.data(), n);
    ASSERT_EQ(inPlace, best);
  }
  // The two factorisations round differently somewhere: the same bits everywhere would mean
  // one path was compared with itself.
  EXPECT_GT(roundedApart, 0);
}

TEST(FftPermute, DigitReversedOrderOf6) {
  // Factors 2, 3: output position c1 + 2 c2 takes input 3 c1 + c2.
  std::vector<Complex> in(6), out(6);
  for (int j = 0; j < 6; ++j) in[static_cast<std::size_t>(j)] = eq::ComplexMake(static_cast<float>(j), 0);
  eq::FftPermute(eq::FftFactorize(6), in.data(), out.data());
  const float expected[6] = {0, 3, 1, 4, 2, 5};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[static_cast<std::size_t>(i)].re, expected[i]) << i;
}

TEST(ComplexNumbers, Arithmetic) {
  const Complex a = eq::ComplexMake(1, 2), b = eq::ComplexMake(3, -4);
  EXPECT_EQ(eq::ComplexAdd(a, b), eq::ComplexMake(4, -2));
  EXPECT_EQ(eq::ComplexSub(a, b), eq::ComplexMake(-2, 6));
  EXPECT_EQ(eq::ComplexMul(a, b), eq::ComplexMake(11, 2));
  EXPECT_EQ(eq::ComplexScale(a, -0.5f), eq::ComplexMake(-0.5f, -1));
}

}  // namespace
