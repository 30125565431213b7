// Arithmetic at a chosen precision: dubrix.add, subtract, multiply, divide, maximum,
// minimum, map and reduce, each with the keywords pieces, segment_probability and
// conserve, and dubrix.fine_precision, the library's fine preset as those keywords.
#include <pybind11/functional.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <functional>
#include <string>

#include "detail/checks.hpp"
#include "dubrix/distribution/precision.hpp"
#include "dubrix/xml/number_text.hpp"
#include "python/arrays.hpp"
#include "python/bindings.hpp"

namespace py = pybind11;
using Numeric_PUD::RealPUD;

namespace Dubrix::python {

namespace {

using Numeric_PUD::Precision;
using Numeric_PUD::Reduction;

Precision MakePrecision(std::string_view operation, std::int64_t pieces, double segment_probability,
                        bool conserve) {
  Precision precision;
  precision.pieces = CheckedInt32(operation, "pieces", pieces);
  precision.segment_probability = segment_probability;
  precision.reduction = conserve ? Reduction::Conserve : Reduction::Drop;
  return precision;
}

constexpr const char* kPrecision = R"doc(

Both operands are independent; either may be a number (a single point, which takes
the scalar path). The operands are cut into segments of probability at most
`segment_probability`, combined, and the result reduced to at most `pieces` pieces.
With conserve=False (the default) the pieces the reduction removes take their
probability with them, as the operators do; with conserve=True nothing is removed but
merged, and the result keeps the product of the operands' totals)doc";

// For the operations whose conserved result does not depend on the operands' order.
constexpr const char* kSymmetric = "; the order of the\noperands does not change a bit of it";

constexpr const char* kDefaults = R"doc(.
The defaults give the operator's result to the last bit.

Raises ValueError for pieces < 1 or segment_probability outside (0, 1],
OverflowError for pieces beyond 32 bits or a number operand that takes a bound to
infinity, TypeError for an operand that is neither a
RealPUD nor a number, and MemoryError, before anything is allocated, for a combination
whose working set would pass the library's 4 GiB limit (about 5.6e7 segment pairs))doc";

// Signature: the first line of a combining function's docstring, with the library's
// own defaults (pybind11 would show the operands as "handle").
std::string Signature(const char* name) {
  return std::string(name) + "(x, y, *, pieces=" + std::to_string(RealPUD::kResultPieces) +
         ", segment_probability=" + Xml::FormatDouble(RealPUD::kSegmentProbability) +
         ", conserve=False) -> RealPUD";
}

using Binary = RealPUD (*)(const RealPUD&, const RealPUD&, const Precision&);

void DefBinary(py::module_& m, const char* name, Binary op, bool symmetric, const std::string& head,
               const char* errors, const char* example) {
  const std::string operation = name;
  m.def(
      name,
      [op, operation](py::handle x, py::handle y, std::int64_t pieces, double segment_probability,
                      bool conserve) {
        const RealPUD a = AsRealPud(x, operation);
        const RealPUD b = AsRealPud(y, operation);
        const Precision precision = MakePrecision(operation, pieces, segment_probability, conserve);
        py::gil_scoped_release release;
        return op(a, b, precision);
      },
      py::arg("x"), py::arg("y"), py::kw_only(), py::arg("pieces") = RealPUD::kResultPieces,
      py::arg("segment_probability") = RealPUD::kSegmentProbability, py::arg("conserve") = false,
      (Signature(name) + "\n\n" + head + kPrecision + (symmetric ? kSymmetric : "") + kDefaults +
       errors + ".\n\n" + example + "\n")
          .c_str());
}

void DefBinaries(py::module_& m) {
  DefBinary(m, "add", &Numeric_PUD::Add, true, "The distribution of x + y.", "",
            ">>> x, y = dubrix.uniform(0, 1), dubrix.uniform(0, 2)\n"
            ">>> s = dubrix.add(x, y, pieces=50, conserve=True)\n"
            ">>> len(s) <= 50, round(s.total_probability(), 9), round(s.mean(), 3)\n"
            "(True, 1.0, 1.5)\n"
            ">>> dubrix.add(x, y) == x + y\n"
            "True");
  DefBinary(m, "subtract", &Numeric_PUD::Subtract, false, "The distribution of x - y: add(x, -y).",
            "",
            ">>> x, y = dubrix.uniform(0, 1), dubrix.uniform(0, 2)\n"
            ">>> abs(dubrix.subtract(x, y, pieces=30).normalized().mean() - -0.5) < 0.01\n"
            "True");
  DefBinary(m, "multiply", &Numeric_PUD::Multiply, true, "The distribution of x * y.", "",
            ">>> x, y = dubrix.uniform(1, 2), dubrix.uniform(2, 3)\n"
            ">>> p = dubrix.multiply(x, y, segment_probability=0.005)\n"
            ">>> abs(p.normalized().mean() - 3.75) < 0.01   # the exact mean is 1.5 * 2.5\n"
            "True");
  DefBinary(m, "divide", &Numeric_PUD::Divide, false, "The distribution of x / y.",
            ", and when y has a piece of positive probability whose interval holds 0 (or y is "
            "the number 0)",
            ">>> q = dubrix.divide(dubrix.uniform(1, 2), dubrix.uniform(1, 2))\n"
            ">>> round(q.normalized().mean(), 2)   # 1.5 ln 2\n"
            "1.04\n"
            ">>> dubrix.divide(1.0, dubrix.uniform(-1, 1))\n"
            "Traceback (most recent call last):\n"
            "    ...\n"
            "ValueError: Dubrix: Divide: ...");
  DefBinary(m, "maximum", &Numeric_PUD::Max, true,
            "The distribution of max(x, y), for tasks that run in parallel.", "",
            ">>> finish = dubrix.maximum(dubrix.uniform(2, 6), dubrix.uniform(1, 5))\n"
            ">>> finish.support()\n"
            "(2.0, 6.0)");
  DefBinary(m, "minimum", &Numeric_PUD::Min, true, "The distribution of min(x, y).", "",
            ">>> dubrix.minimum(dubrix.uniform(2, 6), dubrix.uniform(1, 5)).support()\n"
            "(1.0, 5.0)");
}

void BindOthers(py::module_& m) {
  m.def(
      "map",
      [](const RealPUD& x, const py::function& f, std::int64_t pieces, double segment_probability,
         bool conserve) {
        const Precision precision = MakePrecision("map", pieces, segment_probability, conserve);
        // The library calls f once per segment bound, with the GIL taken for each call.
        const std::function<double(double)> call = [&f](double t) {
          py::gil_scoped_acquire acquire;
          const py::object value = f(t);
          if (!IsScalar(value)) {
            throw py::type_error(Dubrix::detail::Message(
                "map", "f returned a " +
                           std::string(py::str(py::type::of(value).attr("__name__"))) +
                           ", not a number"));
          }
          return ScalarValue(value, "map", "f's value");
        };
        py::gil_scoped_release release;
        return Numeric_PUD::Map(x, call, precision);
      },
      py::arg("x"), py::arg("f"), py::kw_only(), py::arg("pieces") = RealPUD::kResultPieces,
      py::arg("segment_probability") = RealPUD::kSegmentProbability, py::arg("conserve") = false,
      R"doc(
The distribution of f(X) for a function f (a Python callable on floats) monotone over
the support of x: x is cut into segments of probability at most segment_probability,
each segment's ends mapped by f, and the result reduced to at most `pieces` pieces
(conserve as for dubrix.add). An unknown x gives the unknown distribution.

Raises ValueError when f is not monotone over the support or gives a non-finite
value there, for pieces < 1 and for segment_probability outside (0, 1]; an exception
raised by f reaches the caller.

>>> import math
>>> y = dubrix.map(dubrix.uniform(1, 2), math.log, pieces=30)
>>> len(y), [round(v, 4) for v in y.support()]
(30, [0.0, 0.6931])
)doc");

  m.def(
      "fine_precision",
      [] {
        const Precision fine = Precision::Fine();
        py::dict keywords;
        keywords["pieces"] = fine.pieces;
        keywords["segment_probability"] = fine.segment_probability;
        keywords["conserve"] = fine.reduction == Reduction::Conserve;
        return keywords;
      },
      R"doc(
The library's fine precision as the keywords of the combining functions (a new dict
each call): more pieces and conserve=True, for results close to the exact ones at a
small cost. The values are the library's own, so they follow it.

>>> x = dubrix.uniform(0, 1)
>>> fine = dubrix.add(x, x, **dubrix.fine_precision())
>>> len(fine) > len(x + x), dubrix.fine_precision()["conserve"]
(True, True)
)doc");

  m.def(
      "reduce",
      [](const RealPUD& x, std::int64_t pieces, double segment_probability, bool conserve) {
        const Precision precision = MakePrecision("reduce", pieces, segment_probability, conserve);
        py::gil_scoped_release release;
        return Numeric_PUD::Reduce(x, precision);
      },
      py::arg("x"), py::kw_only(), py::arg("pieces") = RealPUD::kResultPieces,
      py::arg("segment_probability") = RealPUD::kSegmentProbability, py::arg("conserve") = false,
      R"doc(
x accumulated into ascending non-overlapping pieces and reduced to at most `pieces`
pieces (conserve as for dubrix.add: with False the removed pieces take their
probability with them).

Raises ValueError for pieces < 1, segment_probability outside (0, 1], and a piece
with low > high or a non-finite bound.

>>> r = dubrix.reduce(dubrix.normal(0, 1, pieces=200), pieces=20, conserve=True)
>>> len(r) <= 20, round(r.total_probability(), 9)
(True, 1.0)
)doc");
}

}  // namespace

void BindPrecision(py::module_& m) {
  {
    // The combining functions write their own signature line (see Signature).
    py::options options;
    options.disable_function_signatures();
    DefBinaries(m);
  }
  BindOthers(m);
}

}  // namespace Dubrix::python
