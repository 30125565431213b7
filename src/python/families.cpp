// The standard families as distributions: dubrix.uniform, dubrix.normal, ... Each
// returns ascending pieces whose probabilities add up, in piece order, to exactly 1.0.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "distribution/internal/kolmogorov_bound.hpp"
#include "distribution/internal/truncated_normal.hpp"
#include "dubrix/distribution/certified.hpp"
#include "dubrix/distribution/families.hpp"
#include "dubrix/xml/number_text.hpp"
#include "python/arrays.hpp"
#include "python/bindings.hpp"

namespace py = pybind11;
using Numeric_PUD::RealPUD;

namespace Dubrix::python {

namespace {

using Release = py::call_guard<py::gil_scoped_release>;

// Doc puts this between a family's summary and its example. The leading blank line makes it a
// paragraph of its own. from_quantiles has more ways to fail and spells out its own list instead.
constexpr const char* kErrors =
    "\n\nRaises ValueError for a parameter outside the family's range (or NaN), and for "
    "pieces < 1.";

// Joins summary, shared error paragraph and example in that order. The result is a temporary, and
// callers pass its c_str() straight into m.def: it lives until the end of that full expression,
// and pybind11 copies the docstring while registering. Keep the call inside the m.def expression.
std::string Doc(const char* head, const char* example) {
  return std::string(head) + kErrors + "\n\n" + example + "\n";
}

// pieces as the library takes it; a count past 32 bits raises OverflowError naming
// the family.
std::int32_t Pieces(std::string_view family, std::int64_t pieces) {
  // The binding takes 64 bits so that a count such as 2^31 arrives whole and is refused here,
  // instead of being narrowed on the way in.
  return CheckedInt32(family, "pieces", pieces);
}

// Gives every from_quantiles failure the library's "Dubrix: operation: detail" form. Being
// noreturn, it lets the checks below stand as plain statements: whatever follows a failed check is
// not reached.
[[noreturn]] void QuantilesError(const std::string& detail) {
  throw py::value_error("Dubrix: from_quantiles: " + detail);
}

// The normal (or lognormal, on log x) that from_quantiles stands for.
struct QuantileFit {
  // When true, mean and sd below describe log x rather than x, so they must go to LogNormal and
  // not to Normal.
  bool log_scale;
  double mean;
  double sd;
  // Already narrowed to 32 bits, so both users of the fit can pass it on as it is.
  std::int32_t pieces;
};

// The normal (or lognormal) whose quantiles at p1 and p2 are x1 and x2: with z the
// standard normal's quantiles and y = x (or log x), sd = (y2 − y1)/(z2 − z1) and
// mean = y1 − sd·z1.
QuantileFit QuantileFitOf(const std::string& kind,
                          const std::vector<std::pair<double, double>>& points,
                          std::int64_t pieces) {
  using Dubrix::Xml::FormatDouble;
  // The match is exact, including case: 'Normal' is refused. With lognormal settled here, the next
  // test has one accepted spelling left to compare.
  const bool log_scale = kind == "lognormal";
  if (!log_scale && kind != "normal") {
    QuantilesError("kind '" + kind + "' is not 'normal' or 'lognormal'");
  }
  // Must come before the loop, which indexes points 0 and 1 without looking at the size again.
  if (points.size() != 2) {
    QuantilesError("two (p, x) points are needed, got " + std::to_string(points.size()));
  }
  // Checked before the values of the points, so a count beyond 32 bits is reported even when a
  // point is bad too.
  const std::int32_t n = Pieces("from_quantiles", pieces);
  double z[2], y[2];
  for (std::size_t i = 0; i < 2; ++i) {
    const auto [p, x] = points[i];
    // Built ahead of the checks because each of them names the point, by its zero-based position
    // and both its values.
    const std::string point =
        "point " + std::to_string(i) + " (" + FormatDouble(p) + ", " + FormatDouble(x) + ")";
    // Written as a negated range so that NaN fails as well. The ends 0 and 1 are refused because a
    // normal's quantiles there are infinite.
    if (!(p > 0.0 && p < 1.0)) QuantilesError(point + ": p is not strictly between 0 and 1");
    if (!std::isfinite(x)) QuantilesError(point + ": x is not a finite number");
    // Must precede the logarithm below, which would give minus infinity for 0 and NaN for a
    // negative x.
    if (log_scale && !(x > 0.0)) QuantilesError(point + ": x is not positive, as a lognormal's is");
    // The number of standard deviations from the mean at which a normal reaches p: 0 for p = 0.5,
    // about 1.2816 for p = 0.9.
    z[i] = quantile(Numeric_PUD::internal::StandardNormal(0.0, 1.0), p);
    y[i] = log_scale ? std::log(x) : x;
  }
  // Equal p give equal z and so a zero divisor in the next step. Caught here, the message names
  // the real cause instead of blaming x.
  if (points[0].first == points[1].first) QuantilesError("the two points have the same p");
  // For a lognormal through (0.5, 1000) and (0.9, 2000), y is 6.9078 and 7.6009 and z is 0 and
  // 1.2816, so sd = 0.6931 / 1.2816 = 0.5408. The points may come in either order, since swapping
  // them changes the sign of both differences.
  const double sd = (y[1] - y[0]) / (z[1] - z[0]);
  // Equal x give 0 and a falling x gives a negative slope. The negated comparison also catches
  // NaN, and the finite test catches a difference that overflows, as between x = -1e308 and x =
  // 1e308.
  if (!(sd > 0.0) || !std::isfinite(sd)) {
    QuantilesError("x does not rise with p from (" + FormatDouble(points[0].first) + ", " +
                   FormatDouble(points[0].second) + ") to (" + FormatDouble(points[1].first) +
                   ", " + FormatDouble(points[1].second) + ")");
  }
  // The line through both points is read back to z = 0 from the first one. In the example above
  // z[0] is 0, so the mean is simply log 1000 = 6.9078, and the median is 1000.
  return {log_scale, y[0] - sd * z[0], sd, n};
}

// Validation runs with the GIL held, and the GIL is released for the fit alone. The parameters
// come from the same helper as the certified twin's, so both fit the same normal or lognormal.
RealPUD FromQuantiles(const std::string& kind, const std::vector<std::pair<double, double>>& points,
                      std::int64_t pieces) {
  const QuantileFit fit = QuantileFitOf(kind, points, pieces);
  py::gil_scoped_release release;
  return fit.log_scale ? Numeric_PUD::LogNormal(fit.mean, fit.sd, fit.pieces)
                       : Numeric_PUD::Normal(fit.mean, fit.sd, fit.pieces);
}

// The certified twins, for the package's families: (the very same pieces, the fit's
// proven distance from what it stands for).
py::tuple Pair(Numeric_PUD::Certified c) { return py::make_tuple(std::move(c.value), c.error); }

// The bound lambdas outlive this function, so they capture the local helper released by value with
// [=]. It has no state of its own, which makes that copy free.
void BindCertifiedFamilies(py::module_& m) {
  namespace certified = Numeric_PUD::certified;
  py::module_ c = m.def_submodule(
      "_certified_families",
      "The families with their proven Kolmogorov distance: each returns (RealPUD, error).");
  // The GIL is released around the fit and its proof only: the tuple is built with it.
  auto released = [](auto make) {
    // Declared outside the inner block so that it survives the block's end, where the GIL is taken
    // back, and can then be turned into Python objects.
    Numeric_PUD::Certified result;
    {
      py::gil_scoped_release release;
      result = make();
    }
    return Pair(std::move(result));
  };
  c.def(
      "uniform",
      [=](double min, double max) {
        // Capturing by reference is enough for the inner lambda, because released runs it to
        // completion before the arguments go out of scope.
        return released([&] { return certified::Uniform(min, max); });
      },
      py::arg("min"), py::arg("max"));
  c.def(
      "normal",
      [=](double mean, double sd, std::int64_t pieces) {
        // The count is narrowed before released is called, so this check still runs with the GIL
        // held. The other families with a piece count follow the same order.
        const std::int32_t n = Pieces("normal", pieces);
        return released([&] { return certified::Normal(mean, sd, n); });
      },
      py::arg("mean"), py::arg("sd"), py::arg("pieces") = 100);
  c.def(
      "lognormal",
      [=](double mu, double sigma, std::int64_t pieces) {
        const std::int32_t n = Pieces("lognormal", pieces);
        return released([&] { return certified::LogNormal(mu, sigma, n); });
      },
      py::arg("mu"), py::arg("sigma"), py::arg("pieces") = 100);
  c.def(
      "exponential",
      [=](double rate, std::int64_t pieces) {
        const std::int32_t n = Pieces("exponential", pieces);
        return released([&] { return certified::Exponential(rate, n); });
      },
      py::arg("rate"), py::arg("pieces") = 100);
  c.def(
      "triangular",
      [=](double min, double mode, double max, std::int64_t pieces) {
        const std::int32_t n = Pieces("triangular", pieces);
        return released([&] { return certified::Triangular(min, mode, max, n); });
      },
      py::arg("min"), py::arg("mode"), py::arg("max"), py::arg("pieces") = 100);
  c.def(
      "pert",
      [=](double min, double mode, double max, std::int64_t pieces) {
        const std::int32_t n = Pieces("pert", pieces);
        return released([&] { return certified::Pert(min, mode, max, n); });
      },
      py::arg("min"), py::arg("mode"), py::arg("max"), py::arg("pieces") = 100);
  // The default range is [0, 1]. pieces comes after min and max, so a third positional argument is
  // read as min and not as a piece count.
  c.def(
      "beta",
      [=](double alpha, double beta, double min, double max, std::int64_t pieces) {
        const std::int32_t n = Pieces("beta", pieces);
        return released([&] { return certified::Beta(alpha, beta, min, max, n); });
      },
      py::arg("alpha"), py::arg("beta"), py::arg("min") = 0.0, py::arg("max") = 1.0,
      py::arg("pieces") = 100);
  c.def(
      "truncated_normal",
      [=](double mean, double sd, double lo, double hi, std::int64_t pieces) {
        const std::int32_t n = Pieces("truncated_normal", pieces);
        return released([&] { return certified::TruncatedNormal(mean, sd, lo, hi, n); });
      },
      py::arg("mean"), py::arg("sd"), py::arg("lo"), py::arg("hi"), py::arg("pieces") = 100);
  // The error returned is measured from the normal or lognormal that the two points determine. It
  // says nothing about how well that family suits the data the points came from.
  c.def(
      "from_quantiles",
      [=](const std::string& kind, const std::vector<std::pair<double, double>>& points,
          std::int64_t pieces) {
        const QuantileFit fit = QuantileFitOf(kind, points, pieces);
        return released([&] {
          return fit.log_scale ? certified::LogNormal(fit.mean, fit.sd, fit.pieces)
                               : certified::Normal(fit.mean, fit.sd, fit.pieces);
        });
      },
      py::arg("kind"), py::arg("points"), py::arg("pieces") = 100);
  // The empirical distribution of the samples is what the fit stands for.
  c.def(
      "from_samples",
      [=](const DoubleArray& samples, std::int64_t pieces) {
        // Reading the array needs the GIL, so the samples are copied into a plain vector before
        // released lets it go. The vector is not const because it is moved from further down.
        std::vector<double> values = ToVector(samples, "from_samples", "samples");
        const std::int32_t n = Pieces("from_samples", pieces);
        return released([&] {
          // The fit has to be made first: the next statement gives the sample vector away, and its
          // contents can't be relied on afterwards.
          RealPUD fit = Numeric_PUD::FromSamples(values, n);
          // The distance needs both the finished fit and the samples, so it is computed before the
          // fit is moved into the result.
          const double error = Numeric_PUD::internal::EmpiricalDistance(fit, std::move(values));
          return Numeric_PUD::Certified(std::move(fit), error);
        });
      },
      py::arg("samples"), py::arg("pieces") = 100);
}

}  // namespace

// Two patterns keep Python work under the GIL. Where the body handles plain C++ values, the
// Release guard covers the whole call; pybind11 converts the arguments before the guard starts and
// the result after it ends. Where the body reads an array or validates first, there is no guard
// and the body releases the GIL itself.
void BindFamilies(py::module_& m) {
  BindCertifiedFamilies(m);
  // Bound straight to the library function, since there is no piece count to narrow. The others
  // taking numbers go through a lambda for that reason.
  m.def("uniform", &Numeric_PUD::Uniform, py::arg("min"), py::arg("max"), Release(),
        Doc("The uniform distribution on [min, max]: one piece.",
            ">>> dubrix.uniform(0, 1)\nRealPUD(1 piece, support [0, 1], probability 1)")
            .c_str());
  m.def(
      "normal",
      [](double mean, double sd, std::int64_t pieces) {
        return Numeric_PUD::Normal(mean, sd, Pieces("normal", pieces));
      },
      py::arg("mean"), py::arg("sd"), py::arg("pieces") = 100, Release(),
      Doc("The normal distribution N(mean, sd^2) as at most `pieces` pieces.",
          ">>> round(dubrix.normal(0, 1, pieces=100).quantile(0.975), 2)\n1.96")
          .c_str());
  // mu and sigma belong to log X. The median is exp(mu), so mu = 0 gives 1, whatever sigma is.
  m.def(
      "lognormal",
      [](double mu, double sigma, std::int64_t pieces) {
        return Numeric_PUD::LogNormal(mu, sigma, Pieces("lognormal", pieces));
      },
      py::arg("mu"), py::arg("sigma"), py::arg("pieces") = 100, Release(),
      Doc("The distribution of X with log X ~ N(mu, sigma^2), as at most `pieces` pieces.",
          ">>> round(dubrix.lognormal(0, 0.5).quantile(0.5), 2)   # the median, exp(mu)\n1.0")
          .c_str());
  m.def(
      "exponential",
      [](double rate, std::int64_t pieces) {
        return Numeric_PUD::Exponential(rate, Pieces("exponential", pieces));
      },
      py::arg("rate"), py::arg("pieces") = 100, Release(),
      Doc("The exponential distribution of the given rate, as at most `pieces` pieces.",
          ">>> round(dubrix.exponential(2.0).mean(), 2)   # 1 / rate\n0.5")
          .c_str());
  // The mean of a triangular distribution is the average of its three parameters, which is the
  // example's (1 + 2 + 4) / 3 = 2.333.
  m.def(
      "triangular",
      [](double min, double mode, double max, std::int64_t pieces) {
        return Numeric_PUD::Triangular(min, mode, max, Pieces("triangular", pieces));
      },
      py::arg("min"), py::arg("mode"), py::arg("max"), py::arg("pieces") = 100, Release(),
      Doc("The triangular distribution on [min, max] with its peak at mode.",
          ">>> x = dubrix.triangular(1, 2, 4)\n>>> x.support(), round(x.mean(), 3)\n((1.0, 4.0), "
          "2.333)")
          .c_str());
  // The mode weighs four times as much as either end: the example's mean is (2 + 4 * 3 + 7) / 6 =
  // 21 / 6 = 3.5.
  m.def(
      "pert",
      [](double min, double mode, double max, std::int64_t pieces) {
        return Numeric_PUD::Pert(min, mode, max, Pieces("pert", pieces));
      },
      py::arg("min"), py::arg("mode"), py::arg("max"), py::arg("pieces") = 100, Release(),
      Doc("The Beta-PERT distribution (lambda = 4) of a three-point estimate: min, most likely, "
          "max.",
          ">>> round(dubrix.pert(2, 3, 7).mean(), 3)   # (min + 4 mode + max) / 6\n3.5")
          .c_str());
  m.def(
      "beta",
      [](double alpha, double beta, double min, double max, std::int64_t pieces) {
        return Numeric_PUD::Beta(alpha, beta, min, max, Pieces("beta", pieces));
      },
      py::arg("alpha"), py::arg("beta"), py::arg("min") = 0.0, py::arg("max") = 1.0,
      py::arg("pieces") = 100, Release(),
      Doc("The beta distribution of shapes alpha and beta, scaled to [min, max]. Each shape "
          "is served in [0.1, 1e10]; outside it ValueError names that range.",
          ">>> round(dubrix.beta(2, 5, 0, 10).mean(), 2)   # 10 alpha / (alpha + beta)\n2.86")
          .c_str());
  m.def(
      "truncated_normal",
      [](double mean, double sd, double lo, double hi, std::int64_t pieces) {
        return Numeric_PUD::TruncatedNormal(mean, sd, lo, hi, Pieces("truncated_normal", pieces));
      },
      py::arg("mean"), py::arg("sd"), py::arg("lo"), py::arg("hi"), py::arg("pieces") = 100,
      Release(),
      Doc("The normal distribution N(mean, sd^2) conditioned on [lo, hi], its support exactly "
          "[lo, hi]. Also ValueError for an interval that holds no probability of the normal "
          "to double precision.",
          ">>> x = dubrix.truncated_normal(0, 1, -1, 2)\n>>> x.support()\n(-1.0, 2.0)")
          .c_str());
  // No Release guard here, because FromQuantiles releases the GIL itself after its checks. A guard
  // on top would run those checks without the GIL and release it twice.
  m.def("from_quantiles", &FromQuantiles, py::arg("kind"), py::arg("points"),
        py::arg("pieces") = 100,
        "The normal or lognormal (kind 'normal' or 'lognormal') whose quantiles at p1 and p2 "
        "are x1 and x2, from points [(p1, x1), (p2, x2)]: for a lognormal, a median and a 90 % "
        "value, say.\n\nRaises ValueError for another kind, other than two points, a p not "
        "strictly between 0 and 1, equal p, an x that does not rise with p, a lognormal x that "
        "is not positive, and pieces < 1.\n\n>>> x = dubrix.from_quantiles('lognormal', "
        "[(0.5, 1000), (0.9, 2000)])\n>>> round(x.quantile(0.5)), round(x.quantile(0.9))\n(1000, "
        "2000)\n");
  // Left without a Release guard because ToVector reads a NumPy array. The GIL goes once the
  // samples are in a C++ vector.
  m.def(
      "from_samples",
      [](const DoubleArray& samples, std::int64_t pieces) {
        const std::vector<double> values = ToVector(samples, "from_samples", "samples");
        const std::int32_t n = Pieces("from_samples", pieces);
        py::gil_scoped_release release;
        return Numeric_PUD::FromSamples(values, n);
      },
      py::arg("samples"), py::arg("pieces") = 100,
      Doc("A distribution of at most `pieces` pieces that follows the samples (a "
          "one-dimensional array-like). Also ValueError for fewer than two samples.",
          ">>> samples = [0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0]\n>>> x = "
          "dubrix.from_samples(samples, pieces=4)\n>>> len(x) <= 4, x.support()\n(True, (0.5, "
          "4.0))")
          .c_str());
  // pybind11 has already copied the pairs into a C++ vector, so the GIL can go at once. In the
  // example 3.5 lies halfway from 2 to 5, so its cdf is halfway from 0.5 to 1, which is 0.75.
  m.def(
      "from_percentiles",
      [](const std::vector<std::pair<double, double>>& p_and_x) {
        py::gil_scoped_release release;
        return Numeric_PUD::FromPercentiles(p_and_x);
      },
      py::arg("p_and_x"),
      Doc("The distribution whose CDF is linear between the given (p, x) pairs: p strictly "
          "ascending from exactly 0 to exactly 1, x non-decreasing (an equal x under a rising p "
          "is a point mass).",
          ">>> x = dubrix.from_percentiles([(0, 1), (0.5, 2), (1, 5)])\n>>> x.quantile(0.5), "
          "x.cdf(3.5)\n(2.0, 0.75)")
          .c_str());
}

}  // namespace Dubrix::python
