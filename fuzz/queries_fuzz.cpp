// Every query on a distribution read from any "pud" text, at points and
// probabilities drawn from a hash of the input, checking the rules the queries
// promise each other: Cdf and Exceedance in [0, 1], adding up to 1, Cdf monotone,
// Probability the difference of Cdf, Quantile an inverse of Cdf inside the support,
// Normalized valid and at distance ~0, samples inside the support. A distribution the
// queries cannot read must be refused by every one of them alike.
#include <dubrix/dubrix.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

std::uint64_t Mix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

double Unit(std::uint64_t& state) { return static_cast<double>(Mix(state) >> 11) * 0x1p-53; }

// Every query must refuse x with std::domain_error.
void RequireRefused(const Numeric_PUD::RealPUD& x) {
  const auto refused = [](auto call) {
    try {
      call();
    } catch (const std::domain_error&) {
      return true;
    }
    return false;
  };
  Require(refused([&] { Numeric_PUD::Cdf(x, 0.0); }));
  Require(refused([&] { Numeric_PUD::Exceedance(x, 0.0); }));
  Require(refused([&] { Numeric_PUD::Probability(x, 0.0, 1.0); }));
  Require(refused([&] { Numeric_PUD::Quantile(x, 0.5); }));
  Require(refused([&] { Numeric_PUD::Pdf(x, 0.0); }));
  Require(refused([&] { Numeric_PUD::Support(x); }));
  Require(refused([&] { Numeric_PUD::Normalized(x); }));
  Require(refused([&] { Numeric_PUD::Sample(x, 1, 0); }));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Numeric_PUD::RealPUD x;
  try {
    Dubrix::Xml::XmlDocument doc;
    doc.LoadXml(text);
    x.fromXml(doc);
  } catch (const std::exception&) {
    return 0;  // documented errors of the reader
  }
  std::uint64_t state = 14695981039346656037ULL;  // FNV-1a of the input seeds the points
  for (std::size_t i = 0; i < size; ++i) state = (state ^ data[i]) * 1099511628211ULL;

  try {
    const Numeric_PUD::CdfTable probe(x);
  } catch (const std::domain_error&) {
    RequireRefused(x);
    return 0;
  }
  const Numeric_PUD::CdfTable table(x);
  const Interval::RealInterval support = table.Support();
  const double lo = support.getlowerBound(), hi = support.getupperBound();
  Require(lo <= hi);

  // Points inside the support, at its ends and just beyond them.
  std::vector<double> t = {lo, hi, std::nextafter(lo, -INFINITY), std::nextafter(hi, INFINITY)};
  for (int i = 0; i < 12; ++i) t.push_back(lo + (hi - lo) * Unit(state));
  for (const Numeric_PUD::RealPUD::_PUD& p : x.pieces) t.push_back(p.ri.getlowerBound());
  if (t.size() > 64) t.resize(64);
  std::sort(t.begin(), t.end());
  double previous = 0.0;
  for (double v : t) {
    const double f = table.Cdf(v), e = table.Exceedance(v), d = table.Pdf(v);
    Require(f >= 0.0 && f <= 1.0 && e >= 0.0 && e <= 1.0);
    Require(std::abs(f + e - 1.0) <= 1e-9);
    Require(f >= previous);
    Require(d >= 0.0);
    Require(f == Numeric_PUD::Cdf(x, v));
    previous = f;
  }
  Require(table.Cdf(hi) == 1.0 && table.Exceedance(hi) == 0.0);
  Require(table.Cdf(std::nextafter(lo, -INFINITY)) == 0.0);
  for (std::size_t i = 0; i + 1 < t.size(); ++i) {
    const double pr = table.Probability(t[i], t[i + 1]);
    Require(pr >= 0.0 && pr <= 1.0);
    Require(std::abs(pr - (table.Cdf(t[i + 1]) - table.Cdf(t[i]))) <= 1e-9);
  }

  Require(table.Quantile(0.0) == lo && table.Quantile(1.0) == hi);
  for (int i = 0; i < 12; ++i) {
    const double p = Unit(state);
    const double q = table.Quantile(p);
    Require(q >= lo && q <= hi);
    Require(table.Cdf(q) >= p - 1e-9);
  }

  const Numeric_PUD::RealPUD n = Numeric_PUD::Normalized(x);
  Require(n.isValidPUD());
  Require(Numeric_PUD::KolmogorovDistance(x, n) <= 1e-9);
  Require(Numeric_PUD::KolmogorovDistance(table, table) == 0.0);
  for (double s : table.Sample(8, state)) Require(s >= lo && s <= hi);

  bool refused = false;
  try {
    table.Quantile(1.5);
  } catch (const std::invalid_argument&) {
    refused = true;
  }
  Require(refused);
  return 0;
}
