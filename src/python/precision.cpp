// Arithmetic at a chosen precision: dubrix.add, subtract, multiply, divide, maximum,
// minimum, map and reduce, each with the keywords pieces, segment_probability,
// conserve, exact and target, and dubrix.fine_precision, the library's fine preset as
// those keywords. The package's precision context (python/dubrix/_precision.py) calls
// these with every keyword given.
#include <pybind11/functional.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>

#include "detail/checks.hpp"
#include "dubrix/distribution/certified.hpp"
#include "dubrix/distribution/precision.hpp"
#include "dubrix/xml/number_text.hpp"
#include "python/arrays.hpp"
#include "python/bindings.hpp"

namespace py = pybind11;
using Numeric_PUD::RealPUD;

namespace Dubrix::python {

namespace {

using Numeric_PUD::Combining;
using Numeric_PUD::Precision;
using Numeric_PUD::Reduction;

}  // namespace

// The library validates the combination (exact needs conserve, a target needs exact).
Precision MakePrecision(std::string_view operation, std::int64_t pieces, double segment_probability,
                        bool conserve, bool exact, double target) {
  // The two flags are carried over independently, so exact=True with conserve=False gives a
  // Precision holding Exact together with Drop. Nothing here refuses that pair; it stays as it is
  // until the library sees it.
  Precision precision;
  // The parameter is 64 bits wide so that a count such as 3000000000, above the 32-bit maximum of
  // 2147483647, still reaches this check. With a 32-bit parameter pybind11 would reject the call
  // itself as a TypeError, without naming the operation or the argument.
  precision.pieces = CheckedInt32(operation, "pieces", pieces);
  precision.segment_probability = segment_probability;
  precision.reduction = conserve ? Reduction::Conserve : Reduction::Drop;
  precision.combining = exact ? Combining::Exact : Combining::Segments;
  precision.target = target;
  return precision;
}

namespace {

// DefWithPrecision: m.def of a function whose operands are followed by the precision
// keywords, with the operators' own defaults.
template <typename Function, typename... Operands>
void DefWithPrecision(py::module_& m, const char* name, Function&& f, const std::string& doc,
                      Operands... operands) {
  // pybind11 pairs these names with the parameters of f by position, so f must take its operands
  // first and then pieces, segment_probability, conserve, exact and target in this order. Swapping
  // the two bools on one side only would still compile and exchange their meaning. pybind11 keeps
  // its own copy of the docstring, so doc may be a temporary.
  m.def(name, std::forward<Function>(f), operands..., py::kw_only(),
        py::arg("pieces") = RealPUD::kResultPieces,
        py::arg("segment_probability") = RealPUD::kSegmentProbability, py::arg("conserve") = false,
        py::arg("exact") = false, py::arg("target") = 0.0, doc.c_str());
}

// The text opens with a blank line because it is joined directly to a function's head sentence. It
// ends without a full stop so that kSymmetric can continue the last sentence, or kDefaults can
// close it.
constexpr const char* kPrecision = R"doc(

Operands without a shared input are independent; either may be a number (a single
point, which takes the scalar path). The operands are cut into segments of probability at most
`segment_probability`, combined, and the result reduced to at most `pieces` pieces.
With conserve=False (the default) the pieces the reduction removes take their
probability with them, as the operators do; with conserve=True nothing is removed but
merged, and the result keeps the product of the operands' totals. With exact=True
(which needs conserve=True) every pair of pieces is combined in closed form; a target
above 0 (with exact=True) asks for the fewest pieces, at most `pieces`, whose added
Kolmogorov distance is at most target)doc";

// For the operations whose conserved result does not depend on the operands' order.
constexpr const char* kSymmetric = "; the order of the\noperands does not change a bit of it";

// The leading full stop ends the sentence left open by kPrecision or kSymmetric. The end is open
// again: DefBinary appends the operation's own errors and then the closing full stop, so an errors
// text has to start with a comma or be empty.
constexpr const char* kDefaults = R"doc(.
The defaults give the operator's result to the last bit.

Raises ValueError for pieces < 1, segment_probability outside (0, 1], exact=True
with conserve=False, a negative or NaN target and a target above 0 without exact,
OverflowError for pieces beyond 32 bits or a number operand that takes a bound to
infinity, TypeError for an operand that is neither a RealPUD nor a number, and
MemoryError, before anything is allocated, for a combination whose working set would
pass the library's 4 GiB limit (about 5.6e7 segment pairs))doc";

// Signature: the first line of a combining function's docstring, with the library's
// own defaults (pybind11 would show the operands as "handle").
std::string Signature(const char* name) {
  // The two numeric defaults come from the same constants that DefWithPrecision registers, so they
  // cannot drift apart. The defaults of conserve, exact and target are written out by hand, and a
  // change to them must be made in both places.
  return std::string(name) + "(x, y, *, pieces=" + std::to_string(RealPUD::kResultPieces) +
         ", segment_probability=" + Xml::FormatDouble(RealPUD::kSegmentProbability) +
         ", conserve=False, exact=False, target=0) -> RealPUD";
}

using Binary = RealPUD (*)(const RealPUD&, const RealPUD&, const Precision&);

// The symmetric flag selects only a phrase of the docstring; it has no effect on the computation.
// The head, errors and example arguments are likewise pure documentation, so what sets one
// operation apart at run time is op and the name used in messages.
void DefBinary(py::module_& m, const char* name, Binary op, bool symmetric, const std::string& head,
               const char* errors, const char* example) {
  // The lambda captures this string by value, so the name used in error messages lives as long as
  // the registered function does.
  const std::string operation = name;
  DefWithPrecision(
      m, name,
      [op, operation](py::handle x, py::handle y, std::int64_t pieces, double segment_probability,
                      bool conserve, bool exact, double target) {
        // The operands arrive as bare handles so that a number is accepted as well as a RealPUD.
        // Both are converted before the precision is built, so when an operand and a keyword are
        // both wrong, the operand's error is the one raised. The conversion reads Python objects
        // and has to finish while the GIL is held.
        const RealPUD a = AsRealPud(x, operation);
        const RealPUD b = AsRealPud(y, operation);
        const Precision precision =
            MakePrecision(operation, pieces, segment_probability, conserve, exact, target);
        // From here on only the local C++ values a, b and precision are used, so other Python
        // threads may run. The lock is taken back when the lambda returns, before pybind11 turns
        // the returned RealPUD into a Python object.
        py::gil_scoped_release release;
        return op(a, b, precision);
      },
      Signature(name) + "\n\n" + head + kPrecision + (symmetric ? kSymmetric : "") + kDefaults +
          errors + ".\n\n" + example + "\n",
      py::arg("x"), py::arg("y"));
}

void DefBinaries(py::module_& m) {
  // Each operation name is overloaded in the library; the Binary parameter type picks the overload
  // that takes two RealPUDs and a Precision. In the example the means 0.5 and 1 add up to 1.5, and
  // the total stays 1.0 because conserve=True merges pieces instead of dropping them.
  DefBinary(m, "add", &Numeric_PUD::Add, true, "The distribution of x + y.", "",
            ">>> x, y = dubrix.uniform(0, 1), dubrix.uniform(0, 2)\n"
            ">>> s = dubrix.add(x, y, pieces=50, conserve=True)\n"
            ">>> len(s) <= 50, round(s.total_probability(), 9), round(s.mean(), 3)\n"
            "(True, 1.0, 1.5)\n"
            ">>> dubrix.add(x, y) == x + y\n"
            "True");
  // Not marked symmetric, since swapping the operands changes the sign of the result. The example
  // normalises first because the default reduction drops probability; the expected mean is 0.5 - 1
  // = -0.5.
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
  // The errors text starts with a comma because it continues the list of errors that kDefaults
  // leaves open. In the first example the mean is E[x] * E[1/y] = 1.5 * ln 2, about 1.04; in the
  // second the number 1.0 is the operand x, and the interval of y holds 0.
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
  // The expected support follows from the ends: max(2, 1) = 2 and max(6, 5) = 6.
  DefBinary(m, "maximum", &Numeric_PUD::Max, true,
            "The distribution of max(x, y), for tasks that run in parallel.", "",
            ">>> finish = dubrix.maximum(dubrix.uniform(2, 6), dubrix.uniform(1, 5))\n"
            ">>> finish.support()\n"
            "(2.0, 6.0)");
  // Here the ends give min(2, 1) = 1 and min(6, 5) = 5.
  DefBinary(m, "minimum", &Numeric_PUD::Min, true, "The distribution of min(x, y).", "",
            ">>> dubrix.minimum(dubrix.uniform(2, 6), dubrix.uniform(1, 5)).support()\n"
            "(1.0, 5.0)");
}

// PythonFunction: f as the library calls it, once per segment bound, with the GIL
// taken for each call; TypeError when f returns something other than a number.
std::function<double(double)> PythonFunction(const py::function& f) {
  // f is captured by reference, so the returned function must not outlive the caller's
  // py::function; both map bindings use it only within their own call. It also means that copying
  // or destroying the std::function touches no Python reference count, which would not be allowed
  // while the GIL is released.
  return [&f](double t) {
    // Declared before value so that it is destroyed after it: the result's reference is then
    // dropped while the GIL is still held. An exception raised by f leaves through the same scope,
    // so the lock is given back on that path too.
    py::gil_scoped_acquire acquire;
    const py::object value = f(t);
    if (!IsScalar(value)) {
      // The message reads the type's name from a Python object, so it has to be built here, under
      // the GIL, and not by a caller further out.
      throw py::type_error(Dubrix::detail::Message(
          "map", "f returned a " + std::string(py::str(py::type::of(value).attr("__name__"))) +
                     ", not a number"));
    }
    return ScalarValue(value, "map", "f's value");
  };
}

// An integrated error not known.
constexpr double kNotKnown = std::numeric_limits<double>::infinity();

using CertifiedBinary = Numeric_PUD::Certified (*)(const Numeric_PUD::Certified&,
                                                   const Numeric_PUD::Certified&, const Precision&);

// The certified operations for the package's own use: (value, bound, integrated
// error) from two operands, their bounds and integrated errors (infinity where not
// known). The package calls them with every keyword given.
void BindCertified(py::module_& m) {
  // The CertifiedBinary type in the pair selects the overloads that take and return Certified,
  // although the names are the same as those given to DefBinary.
  static const std::pair<const char*, CertifiedBinary> kOperations[] = {
      {"add", &Numeric_PUD::Add},           {"subtract", &Numeric_PUD::Subtract},
      {"multiply", &Numeric_PUD::Multiply}, {"divide", &Numeric_PUD::Divide},
      {"maximum", &Numeric_PUD::Max},       {"minimum", &Numeric_PUD::Min}};
  // The functions are gathered in a dict instead of being defined on the module, so they do not
  // collide with the public add, map and the others of the same name.
  py::dict operations;
  for (const auto& [name, op] : kOperations) {
    const std::string operation = name;
    // Unlike DefWithPrecision, the precision keywords have no defaults here, so leaving one out is
    // a TypeError. Only the integrated errors may be omitted. They come last in the parameter list
    // although they belong to the operands, and the py::arg list must keep that order.
    operations[name] = py::cpp_function(
        [op, operation](py::handle x, double x_error, py::handle y, double y_error,
                        std::int64_t pieces, double segment_probability, bool conserve, bool exact,
                        double target, double x_integrated, double y_integrated) {
          const Numeric_PUD::Certified a(AsRealPud(x, operation), x_error, x_integrated);
          const Numeric_PUD::Certified b(AsRealPud(y, operation), y_error, y_integrated);
          const Precision precision =
              MakePrecision(operation, pieces, segment_probability, conserve, exact, target);
          // Declared outside the inner block so that it survives the block's end. The tuple below
          // creates Python objects, which is possible only once the GIL has been taken back.
          Numeric_PUD::Certified result;
          {
            py::gil_scoped_release release;
            result = op(a, b, precision);
          }
          // The value is moved into the tuple to spare a copy of its pieces; the two error figures
          // are separate members and are unaffected by the move.
          return py::make_tuple(std::move(result.value), result.error, result.integrated_error);
        },
        py::arg("x"), py::arg("x_error"), py::arg("y"), py::arg("y_error"), py::kw_only(),
        py::arg("pieces"), py::arg("segment_probability"), py::arg("conserve"), py::arg("exact"),
        py::arg("target"), py::arg("x_integrated") = kNotKnown,
        py::arg("y_integrated") = kNotKnown);
  }
  // Added apart from the table because it has a single operand and so a different signature. It
  // takes x as a RealPUD reference directly, without AsRealPud.
  operations["reduce"] = py::cpp_function(
      [](const RealPUD& x, double x_error, std::int64_t pieces, double segment_probability,
         bool conserve, bool exact, double target, double x_integrated) {
        const Precision precision =
            MakePrecision("reduce", pieces, segment_probability, conserve, exact, target);
        Numeric_PUD::Certified result;
        {
          py::gil_scoped_release release;
          result = Numeric_PUD::Reduce(Numeric_PUD::Certified(x, x_error, x_integrated), precision);
        }
        return py::make_tuple(std::move(result.value), result.error, result.integrated_error);
      },
      py::arg("x"), py::arg("x_error"), py::kw_only(), py::arg("pieces"),
      py::arg("segment_probability"), py::arg("conserve"), py::arg("exact"), py::arg("target"),
      py::arg("x_integrated") = kNotKnown);
  operations["map"] = py::cpp_function(
      [](const RealPUD& x, double x_error, const py::function& f, std::int64_t pieces,
         double segment_probability, bool conserve, bool exact, double target,
         double x_integrated) {
        const Precision precision =
            MakePrecision("map", pieces, segment_probability, conserve, exact, target);
        // Made before the GIL is released and kept as a local, so it lives until Map has returned.
        const std::function<double(double)> call = PythonFunction(f);
        Numeric_PUD::Certified result;
        {
          // The GIL is released even though f is Python code: the wrapper takes it again for each
          // call of f, and the library's own work between those calls runs without it.
          py::gil_scoped_release release;
          result =
              Numeric_PUD::Map(Numeric_PUD::Certified(x, x_error, x_integrated), call, precision);
        }
        return py::make_tuple(std::move(result.value), result.error, result.integrated_error);
      },
      py::arg("x"), py::arg("x_error"), py::arg("f"), py::kw_only(), py::arg("pieces"),
      py::arg("segment_probability"), py::arg("conserve"), py::arg("exact"), py::arg("target"),
      py::arg("x_integrated") = kNotKnown);
  m.attr("_certified") = operations;
}

void BindOthers(py::module_& m) {
  DefWithPrecision(
      m, "map",
      [](const RealPUD& x, const py::function& f, std::int64_t pieces, double segment_probability,
         bool conserve, bool exact, double target) {
        // Built before f is wrapped, so a piece count that does not fit 32 bits is refused without
        // f ever being called.
        const Precision precision =
            MakePrecision("map", pieces, segment_probability, conserve, exact, target);
        const std::function<double(double)> call = PythonFunction(f);
        // Being the last local declared, this is destroyed first, so the GIL is back before
        // control returns to pybind11, also when an exception from f passes through.
        py::gil_scoped_release release;
        return Numeric_PUD::Map(x, call, precision);
      },
      R"doc(
The distribution of f(X) for a function f (a Python callable on floats) monotone on
finitely many stretches of the support of x: its turning points are found on each
piece by a grid of 64 steps and golden-section search, each stretch is cut into
segments of probability at most segment_probability whose ends f maps, and the
result is reduced to at most `pieces` pieces (conserve, exact and target as for
dubrix.add); under exact=True each stretch's CDF is exact. Turning points closer
together than a grid step may be missed. An unknown x gives the unknown distribution.

Raises ValueError when f gives a non-finite value on the support, for pieces < 1 and
for segment_probability outside (0, 1]; an exception raised by f reaches the caller.

>>> import math
>>> s = dubrix.map(dubrix.uniform(0, 6), math.sin, pieces=200, segment_probability=1e-3,
...                conserve=True)
>>> round(s.cdf(0.0), 3)    # (6 - pi) / 6
0.476
>>> y = dubrix.map(dubrix.uniform(1, 2), math.log, pieces=30)
>>> len(y), [round(v, 4) for v in y.support()]
(30, [0.0, 0.6931])
)doc",
      py::arg("x"), py::arg("f"));

  m.def(
      "fine_precision",
      [] {
        const Precision fine = Precision::Fine();
        py::dict keywords;
        // The dict holds three of the five keywords. When it is unpacked into a combining
        // function, exact and target keep that function's defaults, False and 0.0, and passing
        // either of them next to it does not clash.
        keywords["pieces"] = fine.pieces;
        keywords["segment_probability"] = fine.segment_probability;
        // The inverse of the mapping in MakePrecision, so passing the dict back in restores the
        // same reduction.
        keywords["conserve"] = fine.reduction == Reduction::Conserve;
        return keywords;
      },
      R"doc(
The library's fine precision as the keywords of the combining functions (a new dict
each call): more pieces and conserve=True, for results close to the exact ones at a
small cost. The values are the library's own, so they follow it.

>>> x, y = dubrix.uniform(0, 1), dubrix.uniform(0, 1)
>>> fine = dubrix.add(x, y, **dubrix.fine_precision())
>>> len(fine) > len(dubrix.add(x, y, pieces=15)), dubrix.fine_precision()["conserve"]
(True, True)
)doc");

  DefWithPrecision(
      m, "reduce",
      [](const RealPUD& x, std::int64_t pieces, double segment_probability, bool conserve,
         bool exact, double target) {
        const Precision precision =
            MakePrecision("reduce", pieces, segment_probability, conserve, exact, target);
        py::gil_scoped_release release;
        return Numeric_PUD::Reduce(x, precision);
      },
      R"doc(
x accumulated into ascending non-overlapping pieces and reduced to at most `pieces`
pieces (conserve, exact and target as for dubrix.add: with conserve=False the removed
pieces take their probability with them).

Raises ValueError for pieces < 1, segment_probability outside (0, 1], and a piece
with low > high or a non-finite bound.

>>> r = dubrix.reduce(dubrix.normal(0, 1, pieces=200), pieces=20, conserve=True)
>>> len(r) <= 20, round(r.total_probability(), 9)
(True, 1.0)
)doc",
      py::arg("x"));
}

}  // namespace

void BindPrecision(py::module_& m) {
  {
    // The combining functions write their own signature line (see Signature).
    py::options options;
    // The setting lasts until options goes out of scope at the end of this block, which restores
    // the previous one. DefBinaries therefore has to run inside the block, or its docstrings would
    // carry a second, generated signature.
    options.disable_function_signatures();
    DefBinaries(m);
  }
  // Called after the block because the docstrings of map, fine_precision and reduce have no
  // signature line of their own and rely on the one pybind11 generates.
  BindOthers(m);
  BindCertified(m);
}

}  // namespace Dubrix::python
