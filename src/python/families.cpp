// The standard families as distributions: dubrix.uniform, dubrix.normal, ... Each
// returns ascending pieces whose probabilities add up, in piece order, to exactly 1.0.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "python/arrays.hpp"
#include "python/bindings.hpp"
#include "python/features.hpp"

namespace py = pybind11;
using Numeric_PUD::RealPUD;

namespace Dubrix::python {

#if DUBRIX_PYTHON_HAS_FAMILIES

namespace {

using Release = py::call_guard<py::gil_scoped_release>;

constexpr const char* kErrors =
    "\n\nRaises ValueError for a parameter outside the family's range (or NaN), and for "
    "pieces < 1.";

std::string Doc(const char* head, const char* example) {
  return std::string(head) + kErrors + "\n\n" + example + "\n";
}

// pieces as the library takes it; a count past 32 bits raises OverflowError.
std::int32_t Pieces(std::int64_t pieces) { return CheckedInt32("families", "pieces", pieces); }

}  // namespace

void BindFamilies(py::module_& m) {
  m.def("uniform", &Numeric_PUD::Uniform, py::arg("min"), py::arg("max"), Release(),
        Doc("The uniform distribution on [min, max]: one piece.",
            ">>> dubrix.uniform(0, 1)")
            .c_str());
  m.def(
      "normal",
      [](double mean, double sd, std::int64_t pieces) {
        return Numeric_PUD::Normal(mean, sd, Pieces(pieces));
      },
      py::arg("mean"), py::arg("sd"), py::arg("pieces") = 100, Release(),
      Doc("The normal distribution N(mean, sd^2) as at most `pieces` pieces.",
          ">>> dubrix.normal(0, 1, pieces=100).quantile(0.975)")
          .c_str());
  m.def(
      "lognormal",
      [](double mu, double sigma, std::int64_t pieces) {
        return Numeric_PUD::LogNormal(mu, sigma, Pieces(pieces));
      },
      py::arg("mu"), py::arg("sigma"), py::arg("pieces") = 100, Release(),
      Doc("The distribution of X with log X ~ N(mu, sigma^2), as at most `pieces` pieces.",
          ">>> dubrix.lognormal(0, 0.5)")
          .c_str());
  m.def(
      "exponential",
      [](double rate, std::int64_t pieces) { return Numeric_PUD::Exponential(rate, Pieces(pieces)); },
      py::arg("rate"), py::arg("pieces") = 100, Release(),
      Doc("The exponential distribution of the given rate, as at most `pieces` pieces.",
          ">>> dubrix.exponential(2.0)")
          .c_str());
  m.def(
      "triangular",
      [](double min, double mode, double max, std::int64_t pieces) {
        return Numeric_PUD::Triangular(min, mode, max, Pieces(pieces));
      },
      py::arg("min"), py::arg("mode"), py::arg("max"), py::arg("pieces") = 100, Release(),
      Doc("The triangular distribution on [min, max] with its peak at mode.",
          ">>> dubrix.triangular(1, 2, 4)")
          .c_str());
  m.def(
      "pert",
      [](double min, double mode, double max, std::int64_t pieces) {
        return Numeric_PUD::Pert(min, mode, max, Pieces(pieces));
      },
      py::arg("min"), py::arg("mode"), py::arg("max"), py::arg("pieces") = 100, Release(),
      Doc("The Beta-PERT distribution (lambda = 4) of a three-point estimate: min, most likely, "
          "max.",
          ">>> dubrix.pert(2, 3, 7).mean()")
          .c_str());
  m.def(
      "beta",
      [](double alpha, double beta, double min, double max, std::int64_t pieces) {
        return Numeric_PUD::Beta(alpha, beta, min, max, Pieces(pieces));
      },
      py::arg("alpha"), py::arg("beta"), py::arg("min") = 0.0, py::arg("max") = 1.0,
      py::arg("pieces") = 100, Release(),
      Doc("The beta distribution of shapes alpha and beta, scaled to [min, max].",
          ">>> dubrix.beta(2, 5, 0, 10)")
          .c_str());
  m.def(
      "from_samples",
      [](const DoubleArray& samples, std::int64_t pieces) {
        const std::vector<double> values = ToVector(samples, "from_samples", "samples");
        const std::int32_t n = Pieces(pieces);
        py::gil_scoped_release release;
        return Numeric_PUD::FromSamples(values, n);
      },
      py::arg("samples"), py::arg("pieces") = 100,
      Doc("A distribution of at most `pieces` pieces that follows the samples (a "
          "one-dimensional array-like). Also ValueError for fewer than two samples.",
          ">>> dubrix.from_samples(np.random.default_rng(1).normal(size=1000), pieces=20)")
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
          ">>> dubrix.from_percentiles([(0, 1), (0.5, 2), (1, 5)])")
          .c_str());
}

#else

void BindFamilies(py::module_&) {}

#endif

}  // namespace Dubrix::python
