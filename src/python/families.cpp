// The standard families as distributions: dubrix.uniform, dubrix.normal, ... Each
// returns ascending pieces whose probabilities add up, in piece order, to exactly 1.0.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "dubrix/distribution/families.hpp"
#include "python/arrays.hpp"
#include "python/bindings.hpp"

namespace py = pybind11;
using Numeric_PUD::RealPUD;

namespace Dubrix::python {

namespace {

using Release = py::call_guard<py::gil_scoped_release>;

constexpr const char* kErrors =
    "\n\nRaises ValueError for a parameter outside the family's range (or NaN), and for "
    "pieces < 1.";

std::string Doc(const char* head, const char* example) {
  return std::string(head) + kErrors + "\n\n" + example + "\n";
}

// pieces as the library takes it; a count past 32 bits raises OverflowError naming
// the family.
std::int32_t Pieces(std::string_view family, std::int64_t pieces) {
  return CheckedInt32(family, "pieces", pieces);
}

}  // namespace

void BindFamilies(py::module_& m) {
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
      Doc("The beta distribution of shapes alpha and beta, scaled to [min, max].",
          ">>> round(dubrix.beta(2, 5, 0, 10).mean(), 2)   # 10 alpha / (alpha + beta)\n2.86")
          .c_str());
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
