// Certified results: the certified families and the certified operations, Map and
// Reduce of operands read from raw bytes. A family must give the very pieces of its
// plain form and lie within its error of the family's exact CDF; an operation's
// error must carry its operands' errors and, for exact operands, hold the distance
// from a reference CDF computed here; CdfBounds must hold the value's CDF within the
// error, QuantileBounds be ordered. Bad pieces, errors, precisions and probabilities
// must be refused with std::invalid_argument, a divisor holding 0 or an operand
// without positive probability with std::domain_error.
#include <boost/math/special_functions/beta.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>

#include "fuzz_operands.hpp"

namespace {

using fuzz::Op;
using fuzz::Require;
using Numeric_PUD::Certified;
using Numeric_PUD::RealPUD;

double Phi(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

// A family, its plain form and its exact CDF.
struct Family {
  Certified certified;
  RealPUD plain;
  std::function<double(double)> cdf;
};

Family MakeFamily(int which, double a, double b, double c, std::int32_t pieces) {
  using namespace Numeric_PUD;
  const double lo = std::min({a, b, c}), hi = std::max({a, b, c});
  const double mode = a + b + c - lo - hi;
  const double sd = std::abs(b) + 1e-3 * (b == 0.0);
  switch (which) {
    case 0:
      return {certified::Uniform(a, b), Uniform(a, b), [=](double t) {
                return t <= a ? 0.0 : t >= b ? 1.0 : (t - a) / (b - a);
              }};
    case 1:
      return {certified::Normal(a, sd, pieces), Normal(a, sd, pieces),
              [=](double t) { return Phi((t - a) / sd); }};
    case 2:
      return {certified::LogNormal(a / 8.0, sd / 8.0, pieces), LogNormal(a / 8.0, sd / 8.0, pieces),
              [=](double t) { return t <= 0.0 ? 0.0 : Phi((std::log(t) - a / 8.0) / (sd / 8.0)); }};
    case 3:
      return {certified::Exponential(sd, pieces), Exponential(sd, pieces),
              [=](double t) { return t <= 0.0 ? 0.0 : -std::expm1(-sd * t); }};
    case 4:
      return {certified::Triangular(lo, mode, hi, pieces), Triangular(lo, mode, hi, pieces),
              [=](double t) {
                if (t <= lo) return 0.0;
                if (t >= hi) return 1.0;
                if (t <= mode) return (t - lo) * (t - lo) / ((hi - lo) * (mode - lo));
                return 1.0 - (hi - t) * (hi - t) / ((hi - lo) * (hi - mode));
              }};
    case 5: {
      const double alpha = 1.0 + 4.0 * (mode - lo) / (hi - lo);
      const double beta = 1.0 + 4.0 * (hi - mode) / (hi - lo);
      return {certified::Pert(lo, mode, hi, pieces), Pert(lo, mode, hi, pieces), [=](double t) {
                if (t <= lo) return 0.0;
                if (t >= hi) return 1.0;
                return boost::math::ibeta(alpha, beta, (t - lo) / (hi - lo));
              }};
    }
    case 6: {
      // Shapes across the served range [0.1, 1e10] and just outside it.
      constexpr double kShapes[] = {0.05, 0.1, 0.5, 1.0, 2.5, 40.0, 1e4, 1e6};
      const double alpha = kShapes[static_cast<int>(std::abs(a)) % 8];
      const double beta = kShapes[static_cast<int>(std::abs(c)) % 8];
      return {certified::Beta(alpha, beta, lo, hi, pieces), Beta(alpha, beta, lo, hi, pieces),
              [=](double t) {
                if (t <= lo) return 0.0;
                if (t >= hi) return 1.0;
                return boost::math::ibeta(alpha, beta, (t - lo) / (hi - lo));
              }};
    }
    default: {
      const double za = (lo - a) / sd, zb = (hi - a) / sd;
      return {certified::TruncatedNormal(a, sd, lo, hi, pieces),
              TruncatedNormal(a, sd, lo, hi, pieces), [=](double t) {
                if (t <= lo) return 0.0;
                if (t >= hi) return 1.0;
                // From the nearer tail, where the difference of two Phi keeps its digits.
                if (za > 0.0) {
                  const double qa = Phi(-za), qb = Phi(-zb);
                  return (qa - Phi(-(t - a) / sd)) / (qa - qb);
                }
                return (Phi((t - a) / sd) - Phi(za)) / (Phi(zb) - Phi(za));
              }};
    }
  }
}

void FuzzFamily(fuzz::Bytes& in, std::uint8_t what) {
  constexpr std::int32_t kPieces[] = {1, 2, 5, 20};
  const double a = static_cast<std::int8_t>(in.Next()) / 4.0;
  const double b = static_cast<std::int8_t>(in.Next()) / 4.0;
  const double c = static_cast<std::int8_t>(in.Next()) / 4.0;
  const std::int32_t pieces = kPieces[in.Next() % 4];
  Family family;
  try {
    family = MakeFamily((what / 4) % 8, a, b, c, pieces);
  } catch (const std::invalid_argument&) {
    return;  // the parameters the families refuse, certified or not
  }
  const Certified& f = family.certified;
  Require(fuzz::SameBits(f.value, family.plain));
  Require(f.error >= 0.0 && f.error <= 1.0);  // a bound never exceeds 1
  const auto [lo, hi] = fuzz::PositiveSupport(f.value);
  const double span = hi - lo;
  for (int i = -2; i <= 34; ++i) {
    const double t = lo + span * i / 32.0;
    const double exact = family.cdf(t);
    const auto [blo, bhi] = Numeric_PUD::CdfBounds(f, t);
    Require(blo <= exact + 1e-9 && exact <= bhi + 1e-9);
    Require(std::abs(Numeric_PUD::Cdf(f.value, t) - exact) <= f.error + 1e-9);
  }
}

// Operand errors: mostly none, a few proper ones, and two every operation refuses.
double ReadError(fuzz::Bytes& in, bool& bad) {
  constexpr double kErrors[] = {0.0, 0.0, 0.0, 0.0, 1e-9, 1e-3, 0.25, 1.0};
  const std::uint8_t e = in.Next();
  if (e == 255) return bad = true, std::numeric_limits<double>::quiet_NaN();
  if (e == 254) return bad = true, -1e-6;
  return kErrors[e % 8];
}

// The distance of r from x as the exact engine reads them. The queries read a piece
// narrower than the smallest normal double as a point at its lower bound, where a
// bound is of the exact CDF; moved up by one power of two (exactly, for bounds this
// small) such a piece is read as the uniform it is.
double ExactReadingDistance(const Numeric_PUD::RealPUD& x, const Numeric_PUD::RealPUD& r) {
  double largest = 0.0;
  for (const auto* d : {&x, &r}) {
    for (const auto& p : d->pieces) {
      largest =
          std::max({largest, std::fabs(p.ri.getlowerBound()), std::fabs(p.ri.getupperBound())});
    }
  }
  if (!(largest > 0.0 && largest < 0x1p-900)) return Numeric_PUD::KolmogorovDistance(x, r);
  const int up = -std::ilogb(largest);
  const auto moved = [up](Numeric_PUD::RealPUD d) {
    for (auto& p : d.pieces) {
      p.ri = Interval::RealInterval(std::ldexp(p.ri.getlowerBound(), up),
                                    std::ldexp(p.ri.getupperBound(), up), p.ri.isIntervalUnknown());
    }
    return d;
  };
  return Numeric_PUD::KolmogorovDistance(moved(x), moved(r));
}

// The bounds' promises at points across the value's support and at levels across [0, 1].
void CheckBounds(const Certified& c, std::uint64_t seed) {
  const auto [lo, hi] = fuzz::PositiveSupport(c.value);
  for (int i = -1; i <= 9; ++i) {
    const double t = lo + (hi - lo) * i / 8.0;
    const auto [blo, bhi] = Numeric_PUD::CdfBounds(c, t);
    const double f = Numeric_PUD::Cdf(c.value, t);
    Require(0.0 <= blo && blo <= f && f <= bhi && bhi <= 1.0);
    Require(bhi - blo <= 2.0 * c.error + 1e-12);
  }
  for (int i = 0; i < 4; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    const double p = i == 0 ? 0.0 : i == 1 ? 1.0 : static_cast<double>(seed >> 11) * 0x1p-53;
    const auto [qlo, qhi] = Numeric_PUD::QuantileBounds(c, p);
    Require(qlo <= qhi && qlo >= lo && qhi <= hi);
  }
  bool refused = false;
  try {
    Numeric_PUD::QuantileBounds(c, std::numeric_limits<double>::quiet_NaN());
  } catch (const std::invalid_argument&) {
    refused = true;
  }
  Require(refused);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  const std::uint8_t what = in.Next();
  if (what % 4 == 0) {
    FuzzFamily(in, what);
    return 0;
  }
  const auto [precision, bad_precision] = fuzz::ReadPrecision(in);
  const std::uint8_t kind = in.Next();
  const bool unary = kind % 8 >= 6;
  bool bad_error = false;
  const fuzz::Operand x = fuzz::ReadOperand(in);
  const double ex = ReadError(in, bad_error);
  const fuzz::Operand y = fuzz::ReadOperand(in);
  const double ey = unary ? 0.0 : ReadError(in, bad_error);
  const bool poisoned = x.poisoned || (!unary && y.poisoned);
  const bool unknown = x.x.unknown || (!unary && y.x.unknown);
  const Certified cx(x.x, ex), cy(y.x, ey);
  const std::size_t budget = static_cast<std::size_t>(precision.pieces);
  const bool empty =
      !(fuzz::PositiveTotal(x.x) > 0.0) || (!unary && !(fuzz::PositiveTotal(y.x) > 0.0));
  fuzz::Show(precision);
  fuzz::Show("x", x.x);
  fuzz::Show("y", y.x);

  try {
    Certified r;
    if (kind % 8 == 6) {
      const fuzz::Mapped& m = fuzz::kMaps[(kind / 8) % std::size(fuzz::kMaps)];
      r = Numeric_PUD::Map(cx, m.f, precision);
      fuzz::Show("Map", r.value);
      if (unknown) return 0;
      Require(!bad_precision && !poisoned && !bad_error);
      Require(fuzz::WellFormed(r.value, budget) && r.error >= ex);
      if (ex == 0.0 && x.ordinary) fuzz::CheckMap(x.x, r.value, m, r.error);
    } else if (kind % 8 == 7) {
      r = Numeric_PUD::Reduce(cx, precision);
      fuzz::Show("Reduce", r.value);
      if (unknown) return 0;
      Require(!bad_precision && !poisoned && !bad_error);
      Require(fuzz::WellFormed(r.value, budget) && r.error >= ex);
      // A bound is at most 1 (no distance exceeds it), so what it carries may be cut.
      Require(r.error >= 1.0 || ExactReadingDistance(x.x, r.value) <= r.error - ex + 1e-12);
    } else {
      const Op op = fuzz::kOps[kind % 6];
      r = fuzz::Run(op, cx, cy, precision);
      fuzz::Show("result", r.value);
      if (unknown) return 0;
      Require(!bad_precision && !poisoned && !bad_error);
      Require(!(op == Op::Divide && fuzz::DividesByZero(y.x)));
      fuzz::CheckCombined(op, x.x, y.x, r.value, budget, true);
      Require(r.error >= ex + ey && std::isfinite(r.error));
      if (precision.target > 0.0 && r.value.pieces.size() < budget) {
        const double carried = ex + (op == Op::Divide ? 2.0 : 1.0) * ey;
        Require(r.error <= carried + precision.target * (1.0 + 1e-9) + 1e-15);
      }
      if (ex == 0.0 && ey == 0.0 && x.ordinary && y.ordinary) {
        fuzz::CheckAgainstReference(op, x.x, y.x, r.value, r.error, fuzz::Seed(data, size));
      }
    }
    if (fuzz::PositiveTotal(r.value) > 0.0) CheckBounds(r, fuzz::Seed(data, size));
  } catch (const std::invalid_argument& e) {
    Require(bad_precision || poisoned || bad_error, e);
  } catch (const std::domain_error& e) {
    Require(!bad_precision && !poisoned && !bad_error, e);
    Require(empty || kind % 8 == 6 ||
                (kind % 8 < 6 && fuzz::kOps[kind % 6] == Op::Divide && fuzz::DividesByZero(y.x)),
            e);
  } catch (const std::overflow_error& e) {
    Require(!(x.ordinary && y.ordinary), e);
  }
  return 0;
}
