// Single-precision complex values and the few operations the transform and the curves need.
#pragma once

namespace eq {

struct Complex {
  float re = 0.0f;
  float im = 0.0f;
  bool operator==(const Complex&) const = default;
};

constexpr Complex ComplexMake(float re, float im) { return Complex{re, im}; }
constexpr Complex ComplexAdd(Complex a, Complex b) { return Complex{a.re + b.re, a.im + b.im}; }
constexpr Complex ComplexSub(Complex a, Complex b) { return Complex{a.re - b.re, a.im - b.im}; }
constexpr Complex ComplexMul(Complex a, Complex b) {
  return Complex{a.re * b.re - a.im * b.im, a.im * b.re + a.re * b.im};
}
constexpr Complex ComplexScale(Complex a, float r) { return Complex{r * a.re, r * a.im}; }

}  // namespace eq
