// Arithmetic at a chosen precision: dubrix.add, subtract, multiply, divide, maximum,
// minimum, map and reduce, each with the keywords pieces, segment_probability and
// conserve.
#include <pybind11/functional.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <functional>
#include <string>

#include "python/bindings.hpp"
#include "python/features.hpp"

namespace py = pybind11;
using Numeric_PUD::RealPUD;

namespace Dubrix::python {

#if DUBRIX_PYTHON_HAS_PRECISION

namespace {

using Numeric_PUD::Precision;
using Numeric_PUD::Reduction;

Precision MakePrecision(std::string_view operation, std::int64_t pieces,
                        double segment_probability, bool conserve) {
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
merged, the result keeps the product of the operands' totals, and the order of the
operands does not change a bit of it. The defaults give the operator's result to the
last bit.

Raises ValueError for pieces < 1 or segment_probability outside (0, 1])doc";

using Binary = RealPUD (*)(const RealPUD&, const RealPUD&, const Precision&);

void DefBinary(py::module_& m, const char* name, Binary op, const std::string& head,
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
      (head + kPrecision + errors + ".\n\n" + example + "\n").c_str());
}

}  // namespace

void BindPrecision(py::module_& m) {
  DefBinary(m, "add", &Numeric_PUD::Add, "The distribution of x + y.", "",
            ">>> dubrix.add(x, y, pieces=50, conserve=True)");
  DefBinary(m, "subtract", &Numeric_PUD::Subtract, "The distribution of x - y: add(x, -y).", "",
            ">>> dubrix.subtract(x, y, pieces=30)");
  DefBinary(m, "multiply", &Numeric_PUD::Multiply, "The distribution of x * y.", "",
            ">>> dubrix.multiply(x, y, segment_probability=0.005)");
  DefBinary(m, "divide", &Numeric_PUD::Divide, "The distribution of x / y.",
            ", and when y has a piece of positive probability whose interval holds 0 (or y is "
            "the number 0)",
            ">>> dubrix.divide(x, dubrix.uniform(1, 2))");
  DefBinary(m, "maximum", &Numeric_PUD::Max,
            "The distribution of max(x, y), for tasks that run in parallel.", "",
            ">>> dubrix.maximum(dubrix.pert(2, 3, 6), dubrix.pert(1, 4, 5))");
  DefBinary(m, "minimum", &Numeric_PUD::Min, "The distribution of min(x, y).", "",
            ">>> dubrix.minimum(x, y)");

  m.def(
      "map",
      [](const RealPUD& x, const py::function& f, std::int64_t pieces, double segment_probability,
         bool conserve) {
        const Precision precision = MakePrecision("map", pieces, segment_probability, conserve);
        // The library calls f once per segment bound, with the GIL taken for each call.
        const std::function<double(double)> call = [&f](double t) {
          py::gil_scoped_acquire acquire;
          return f(t).cast<double>();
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

>>> dubrix.map(dubrix.uniform(1, 2), math.log, pieces=30)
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

>>> dubrix.reduce(dubrix.normal(0, 1, pieces=200), pieces=20, conserve=True)
)doc");
}

#else

void BindPrecision(py::module_&) {}

#endif

}  // namespace Dubrix::python
