// Dependent operands for the package: dubrix.add(..., dependence=...) and dubrix.PBox
// (python/dubrix/_dependence.py, pbox.py) call these with every keyword given. A
// p-box crosses the boundary as its two bounds, (left, right).
#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <utility>

#include "distribution/internal/pbox_check.hpp"
#include "dubrix/distribution/certified.hpp"
#include "dubrix/distribution/dependence.hpp"
#include "dubrix/distribution/pbox.hpp"
#include "python/bindings.hpp"

namespace py = pybind11;
using Numeric_PUD::RealPUD;

namespace Dubrix::python {

namespace {

using Numeric_PUD::Certified;
using Numeric_PUD::Dependence;
using Numeric_PUD::PBox;
using Numeric_PUD::Precision;

using PlainCoupled = RealPUD (*)(const RealPUD&, const RealPUD&, const Precision&,
                                 const Dependence&);
using CertifiedCoupled = Certified (*)(const Certified&, const Certified&, const Precision&,
                                       const Dependence&);
using Unknown = PBox (*)(const PBox&, const PBox&, const Precision&);

// One row per operation, with a function for each way the operands can arrive: plain
// distributions, values with an error, and p-boxes of unknown dependence. The library overloads
// its names, so the member's pointer type selects the overload; this is why &Numeric_PUD::Add can
// stand twice in one row. Calls through these pointers have no default arguments and must pass
// everything.
struct Operation {
  const char* name;
  PlainCoupled plain;
  CertifiedCoupled certified;
  Unknown unknown;
};

// The package's names, as dubrix.add ... dubrix.minimum spell them.
const Operation kOperations[] = {
    {"add", &Numeric_PUD::Add, &Numeric_PUD::Add, &Numeric_PUD::unknown_dependence::Add},
    {"subtract", &Numeric_PUD::Subtract, &Numeric_PUD::Subtract,
     &Numeric_PUD::unknown_dependence::Subtract},
    {"multiply", &Numeric_PUD::Multiply, &Numeric_PUD::Multiply,
     &Numeric_PUD::unknown_dependence::Multiply},
    {"divide", &Numeric_PUD::Divide, &Numeric_PUD::Divide,
     &Numeric_PUD::unknown_dependence::Divide},
    {"maximum", &Numeric_PUD::Max, &Numeric_PUD::Max, &Numeric_PUD::unknown_dependence::Max},
    {"minimum", &Numeric_PUD::Min, &Numeric_PUD::Min, &Numeric_PUD::unknown_dependence::Min},
};

// The package passes a dependence as its kind's name and rho (used by "gaussian" only).
Dependence MakeDependence(const std::string& kind, double rho) {
  // Names must match exactly: "Gaussian" with a capital falls through to the ValueError. A rho
  // passed with another kind is ignored, not refused.
  if (kind == "comonotone") return Dependence::Comonotone();
  if (kind == "countermonotone") return Dependence::Countermonotone();
  if (kind == "gaussian") return Dependence::Gaussian(rho);
  if (kind == "independent") return Dependence::Independent();
  throw py::value_error("Dubrix: dependence: unknown dependence " + kind);
}

// Takes the box by value so that both bounds can be moved out. The order (left, right) is the one
// the functions below accept, so a result can be passed on as an operand.
py::tuple AsPair(PBox b) { return py::make_tuple(std::move(b.left), std::move(b.right)); }

}  // namespace

// Builds a dictionary of dictionaries and stores it as the module attribute _dependence, where a
// function is found by form and then by operation, as in _dependence["unknown"]["add"]. The
// operation functions convert their arguments with the GIL held, compute without it, and hold it
// again when the Python result is made.
void BindDependence(py::module_& m) {
  py::dict coupled, certified, unknown;
  for (const Operation& op : kOperations) {
    // An owned string that each lambda copies, as it copies op, because the functions are called
    // long after this loop has ended.
    const std::string name = op.name;
    coupled[op.name] = py::cpp_function(
        [op, name](const RealPUD& x, const RealPUD& y, const std::string& kind, double rho,
                   std::int64_t pieces, double segment_probability, bool conserve, bool exact,
                   double target) {
          // An unknown kind raises here, before any computation starts.
          const Dependence dependence = MakeDependence(kind, rho);
          const Precision precision =
              MakePrecision(name, pieces, segment_probability, conserve, exact, target);
          // The return value is a C++ object, so it can be built without the GIL; pybind11
          // converts it after this scope has taken the GIL back.
          py::gil_scoped_release release;
          return op.plain(x, y, precision, dependence);
        },
        py::arg("x"), py::arg("y"), py::arg("kind"), py::arg("rho"), py::kw_only(),
        py::arg("pieces"), py::arg("segment_probability"), py::arg("conserve"), py::arg("exact"),
        py::arg("target"));
    certified[op.name] = py::cpp_function(
        [op, name](const RealPUD& x, double x_error, const RealPUD& y, double y_error,
                   const std::string& kind, double rho, std::int64_t pieces,
                   double segment_probability, bool conserve, bool exact, double target) {
          const Dependence dependence = MakeDependence(kind, rho);
          const Precision precision =
              MakePrecision(name, pieces, segment_probability, conserve, exact, target);
          // Each operand pairs a value with its error, and the result goes back as the same pair,
          // ready to be the next call's operand.
          const Certified a(x, x_error), b(y, y_error);
          // Declared outside the block so that it outlives the release: make_tuple creates Python
          // objects and needs the GIL.
          Certified result;
          {
            py::gil_scoped_release release;
            result = op.certified(a, b, precision, dependence);
          }
          return py::make_tuple(std::move(result.value), result.error);
        },
        py::arg("x"), py::arg("x_error"), py::arg("y"), py::arg("y_error"), py::arg("kind"),
        py::arg("rho"), py::kw_only(), py::arg("pieces"), py::arg("segment_probability"),
        py::arg("conserve"), py::arg("exact"), py::arg("target"));
    // Takes no kind or rho, since this form assumes nothing about how x and y depend on each
    // other. The settings after kw_only have no defaults, so a call that omits one raises
    // TypeError.
    unknown[op.name] = py::cpp_function(
        [op, name](const RealPUD& x_left, const RealPUD& x_right, const RealPUD& y_left,
                   const RealPUD& y_right, std::int64_t pieces, double segment_probability,
                   bool conserve, bool exact, double target) {
          const Precision precision =
              MakePrecision(name, pieces, segment_probability, conserve, exact, target);
          // The bounds are copied into the boxes while the GIL is still held.
          const PBox x{x_left, x_right}, y{y_left, y_right};
          PBox result;
          {
            py::gil_scoped_release release;
            result = op.unknown(x, y, precision);
          }
          return AsPair(std::move(result));
        },
        py::arg("x_left"), py::arg("x_right"), py::arg("y_left"), py::arg("y_right"), py::kw_only(),
        py::arg("pieces"), py::arg("segment_probability"), py::arg("conserve"), py::arg("exact"),
        py::arg("target"));
  }
  py::dict pbox;
  pbox["check"] = py::cpp_function(
      [](const RealPUD& left, const RealPUD& right) {
        // Nothing is returned, so Python gets None and can learn of a refusal only through an
        // exception.
        Numeric_PUD::internal::CheckPBox(PBox{left, right}, "PBox", "the p-box");
      },
      py::arg("left"), py::arg("right"));
  pbox["mean_bounds"] = py::cpp_function(
      [](const RealPUD& left, const RealPUD& right) {
        // The GIL stays held throughout, so the tuple can be made directly from the two bounds.
        const auto [lo, hi] = Numeric_PUD::MeanBounds(PBox{left, right});
        return py::make_tuple(lo, hi);
      },
      py::arg("left"), py::arg("right"));
  py::dict all;
  all["coupled"] = coupled;
  all["certified"] = certified;
  all["unknown"] = unknown;
  all["pbox"] = pbox;
  // The Python side finds the functions by these keys, so renaming one here breaks its callers
  // there.
  m.attr("_dependence") = all;
}

}  // namespace Dubrix::python
