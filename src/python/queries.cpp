// The queries of a RealPUD: its CDF, tail, density, quantiles, probabilities,
// support, normalisation, samples and the distance between two distributions.
// Every query that takes a number also takes an array, answered in one C++ loop.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "detail/checks.hpp"
#include "dubrix/distribution/queries.hpp"
#include "dubrix/xml/number_text.hpp"
#include "python/arrays.hpp"
#include "python/bindings.hpp"
#include "python/errors.hpp"

namespace py = pybind11;
using Numeric_PUD::RealPUD;

namespace Dubrix::python {

namespace {

// FreshSeed: 64 bits from the operating system's entropy source.
std::uint64_t FreshSeed() {
  std::random_device device;
  return (std::uint64_t{device()} << 32) ^ std::uint64_t{device()};
}

// The common part of every query's documentation.
constexpr const char* kReading =
    "The distribution is read as the mixture of its pieces divided by\n"
    "total_probability(), so a result that lost probability in a reduction is\n"
    "answered as the distribution of what it kept. A number gives a float, an\n"
    "array-like an array of its shape (one C++ call for the whole array).\n\n"
    "Raises ValueError for an unknown distribution, one without positive\n"
    "probability or with a piece no query accepts (a negative or non-finite\n"
    "probability or bound, low > high)";

// Doc: the signature line, what the query answers, how it reads the distribution,
// its errors (the common ones and `more`) and an example.
std::string Doc(const char* signature, const char* head, const char* more, const char* example) {
  const std::string nan = *more ? ", for a NaN argument" : ", and for a NaN argument";
  return std::string(signature) + "\n\n" + head + "\n\n" + kReading + nan + more + ".\n\n" +
         example + "\n";
}

// CheckArguments: every element of an array argument is a number the query takes (not
// NaN; for a probability, inside [0, 1]). The message names the first one that is not
// by its index. The scan builds no text unless it finds one, so it costs a compare per
// element.
void CheckArguments(std::string_view operation, char name, std::span<const double> args,
                    bool probability) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const double v = args[i];
    if (!std::isnan(v) && (!probability || (v >= 0.0 && v <= 1.0))) continue;
    const std::string element = std::string(1, name) + "[" + std::to_string(i) + "]";
    if (std::isnan(v)) Dubrix::detail::ThrowInvalidArgument(operation, element + " is NaN");
    Dubrix::detail::ThrowInvalidArgument(
        operation, element + " " + Xml::FormatDouble(v) + " is outside [0, 1]");
  }
}

// Answers: a query for every element of an array, written straight into `out`. The
// distribution is prepared once (its CdfTable) and the checked arguments are answered
// by the table's own per-argument query, so each answer is the bit pattern the
// library gives for that argument alone.
template <class Query>
void Answers(const RealPUD& x, std::string_view operation, char name, std::span<const double> args,
             double* out, bool probability, Query query) {
  CheckArguments(operation, name, args, probability);
  const Numeric_PUD::CdfTable table(x);
  for (double v : args) *out++ = query(table, v);
}

}  // namespace

void BindQueries(py::module_& m) {
  auto cls = py::reinterpret_borrow<py::class_<RealPUD>>(m.attr("RealPUD"));
  // The queries take a number or an array-like; each docstring gives that signature
  // itself, in place of pybind11's "t: handle -> object".
  py::options options;
  options.disable_function_signatures();
  cls.def(
         "cdf",
         [](const RealPUD& x, py::handle t) {
           return Elementwise(
               t, "RealPUD.cdf", "t", [&x](double v) { return Numeric_PUD::Cdf(x, v); },
               [&x](std::span<const double> v, double* out) {
                 Answers(x, "RealPUD.cdf", 't', v, out, false,
                         [](const Numeric_PUD::CdfTable& table, double a) { return table.Cdf(a); });
               });
         },
         py::arg("t"),
         Doc("cdf(t) -> float | numpy.ndarray",
             "P(X <= t), rising from 0 to 1, linear across each piece; a point piece is a\njump.",
             "", ">>> dubrix.RealPUD([0], [2], [1]).cdf([0.5, 1.0])\narray([0.25, 0.5 ])")
             .c_str())
      .def(
          "exceedance",
          [](const RealPUD& x, py::handle t) {
            return Elementwise(
                t, "RealPUD.exceedance", "t",
                [&x](double v) { return Numeric_PUD::Exceedance(x, v); },
                [&x](std::span<const double> v, double* out) {
                  Answers(x, "RealPUD.exceedance", 't', v, out, false,
                          [](const Numeric_PUD::CdfTable& table, double a) {
                            return table.Exceedance(a);
                          });
                });
          },
          py::arg("t"),
          Doc("exceedance(t) -> float | numpy.ndarray",
              "P(X > t), computed from the upper tail, so it keeps its relative precision\n"
              "where it is small (1 - cdf(t) would lose it).",
              "", ">>> dubrix.RealPUD([0], [2], [1]).exceedance(1.5)\n0.25")
              .c_str())
      .def(
          "pdf",
          [](const RealPUD& x, py::handle t) {
            return Elementwise(
                t, "RealPUD.pdf", "t", [&x](double v) { return Numeric_PUD::Pdf(x, v); },
                [&x](std::span<const double> v, double* out) {
                  Answers(
                      x, "RealPUD.pdf", 't', v, out, false,
                      [](const Numeric_PUD::CdfTable& table, double a) { return table.Pdf(a); });
                });
          },
          py::arg("t"),
          Doc("pdf(t) -> float | numpy.ndarray",
              "The density at t of the pieces of positive width (a piece [l, u] counts for\n"
              "l <= t < u); point masses have no density.",
              "", ">>> dubrix.RealPUD([0], [2], [1]).pdf(1.0)\n0.5")
              .c_str())
      .def(
          "quantile",
          [](const RealPUD& x, py::handle p) {
            return Elementwise(
                p, "RealPUD.quantile", "p", [&x](double v) { return Numeric_PUD::Quantile(x, v); },
                [&x](std::span<const double> v, double* out) {
                  Answers(x, "RealPUD.quantile", 'p', v, out, true,
                          [](const Numeric_PUD::CdfTable& table, double a) {
                            return table.Quantile(a);
                          });
                });
          },
          py::arg("p"),
          Doc("quantile(p) -> float | numpy.ndarray",
              "The smallest t with cdf(t) >= p: quantile(0) is the lower end of the\n"
              "support, quantile(1) its upper end.",
              ", and for p outside [0, 1]",
              ">>> x = dubrix.RealPUD([0], [2], [1])\n>>> x.quantile(0.9)\n1.8\n"
              ">>> x.quantile([0.1, 0.5, 0.9])\narray([0.2, 1. , 1.8])\n"
              ">>> x.quantile(1.5)\nTraceback (most recent call last):\n    ...\n"
              "ValueError: Dubrix: Quantile: p 1.5 is outside [0, 1]")
              .c_str())
      .def(
          "probability",
          [](const RealPUD& x, py::handle a, py::handle b) -> py::object {
            if (IsScalar(a) && IsScalar(b)) {
              const double lo = ScalarValue(a, "RealPUD.probability", "a");
              const double hi = ScalarValue(b, "RealPUD.probability", "b");
              double result;
              {
                py::gil_scoped_release release;
                result = Numeric_PUD::Probability(x, lo, hi);
              }
              return py::float_(result);
            }
            // Array-likes are broadcast against each other, as NumPy does.
            const py::tuple both = py::module_::import("numpy").attr("broadcast_arrays")(
                ArrayArgument(a, "RealPUD.probability", "a"),
                ArrayArgument(b, "RealPUD.probability", "b"));
            const auto lo = DoubleArray::ensure(both[0]);
            const auto hi = DoubleArray::ensure(both[1]);
            std::vector<py::ssize_t> shape(lo.shape(), lo.shape() + lo.ndim());
            py::array_t<double> out(shape);
            double* dst = out.mutable_data();
            const double* l = lo.data();
            const double* h = hi.data();
            {
              // One prepared table answers every pair, as the other queries' arrays are.
              py::gil_scoped_release release;
              const Numeric_PUD::CdfTable table(x);
              for (py::ssize_t i = 0; i < out.size(); ++i) dst[i] = table.Probability(l[i], h[i]);
            }
            return out;
          },
          py::arg("a"), py::arg("b"),
          Doc("probability(a, b) -> float | numpy.ndarray",
              "P(a < X <= b); 0 when a >= b. Array-likes a and b are broadcast together.", "",
              ">>> dubrix.RealPUD([0], [2], [1]).probability(0.5, 1.5)\n0.5")
              .c_str())
      .def("total_probability", &Numeric_PUD::TotalProbability,
           py::call_guard<py::gil_scoped_release>(),
           R"doc(total_probability() -> float

The sum of the probabilities in piece order: what a reduction kept. Never raises.

>>> x = dubrix.RealPUD([0, 1], [1, 3], [0.5, 0.5])
>>> with dubrix.precision():   # the operators' rule loses some probability
...     y = x + dubrix.iid(x)
>>> x.total_probability(), round(y.total_probability(), 3)
(1.0, 0.99)
)doc")
      .def(
          "support",
          [](const RealPUD& x) {
            Interval::RealInterval s;
            {
              py::gil_scoped_release release;
              s = Numeric_PUD::Support(x);
            }
            return py::make_tuple(s.getlowerBound(), s.getupperBound());
          },
          R"doc(support() -> (float, float)

(lowest, highest) end of the pieces with positive probability. Raises ValueError
as the other queries (an unknown distribution, no positive probability, a piece no
query accepts).

>>> dubrix.RealPUD([0, 5, 2], [1, 9, 3], [0.5, 0.0, 0.5]).support()
(0.0, 3.0)
)doc")
      .def("normalized", &Numeric_PUD::Normalized, py::call_guard<py::gil_scoped_release>(),
           R"doc(normalized() -> RealPUD

The same pieces with probabilities adding up, in piece order, to exactly 1.0 (so
valid). Raises ValueError as the other queries.

>>> y = dubrix.RealPUD([0, 1], [1, 2], [0.2, 0.2]).normalized()
>>> y.probs, y.is_valid()
(array([0.5, 0.5]), True)
)doc")
      .def(
          "sample",
          [](const RealPUD& x, std::int64_t n, const std::optional<py::int_>& seed_arg) {
            if (n < 0) ThrowValueError("RealPUD.sample", "n " + std::to_string(n) + " is negative");
            // No seed: fresh randomness, so that the draws of two distributions (or of two
            // calls) are independent.
            unsigned long long seed = 0;
            if (!seed_arg) {
              seed = FreshSeed();
            } else {
              seed = PyLong_AsUnsignedLongLong(seed_arg->ptr());
              if (PyErr_Occurred()) {
                PyErr_Clear();
                ThrowValueError("RealPUD.sample", "seed " + std::string(py::repr(*seed_arg)) +
                                                      " is outside 0 ... 2**64 - 1");
              }
            }
            std::vector<double> values;
            {
              py::gil_scoped_release release;
              values = Numeric_PUD::Sample(x, static_cast<std::size_t>(n), std::uint64_t{seed});
            }
            return ToArray(values);
          },
          py::arg("n"), py::arg("seed") = py::none(),
          R"doc(sample(n, seed=None) -> numpy.ndarray

n independent draws as a float64 array; the same numbers for the same seed on
every platform, fresh randomness for seed=None. Raises ValueError as the other
queries, for a negative n and a seed outside 0 ... 2**64 - 1.

>>> draws = dubrix.uniform(0, 1).sample(1000, seed=7)
>>> draws.shape, bool(((0 <= draws) & (draws <= 1)).all())
((1000,), True)
>>> bool((draws == dubrix.uniform(0, 1).sample(1000, seed=7)).all())
True
)doc");

  m.def(
      "kolmogorov_distance",
      [](const RealPUD& x, const RealPUD& y) { return Numeric_PUD::KolmogorovDistance(x, y); },
      py::arg("x"), py::arg("y"), py::call_guard<py::gil_scoped_release>(),
      R"doc(kolmogorov_distance(x, y) -> float

The exact largest difference between the CDFs of x and y (each read as its kept
probability, normalised). Raises ValueError as the queries do, for either operand.

>>> dubrix.kolmogorov_distance(dubrix.uniform(0, 1), dubrix.uniform(0, 2))
0.5
)doc");
}

}  // namespace Dubrix::python
