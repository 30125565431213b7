// dubrix.CertainPLFunction: an exact piecewise-linear function, its points as arrays,
// evaluation over arrays, its sum and scaling, its XML form and pickling.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "dubrix/plfunction/certain_pl_function.hpp"
#include "python/arrays.hpp"
#include "python/bindings.hpp"
#include "python/errors.hpp"
#include "python/pickled_state.hpp"
#include "python/values.hpp"

namespace py = pybind11;
using PLFunction::CertainPLFunction;

namespace Dubrix::python {
namespace {

// The points of a certain function, (x, y) in stored order.
std::pair<std::vector<double>, std::vector<double>> Points(const CertainPLFunction& f) {
  // Both vectors grow together, so index i means the same point in each. Same and the pickled
  // state rely on this pairing.
  std::vector<double> xs, ys;
  const auto n = static_cast<std::int32_t>(f.Count());
  for (std::int32_t i = 0; i < n; ++i) {
    xs.push_back(f.getX(i));
    ys.push_back(f.getY(i));
  }
  // The moves matter: a braced return of the plain names would copy both vectors into the pair.
  return {std::move(xs), std::move(ys)};
}

// Serves both the constructor and unpickling, so a restored function passes the same shape and
// length checks as a new one. Points are neither sorted nor merged.
CertainPLFunction FromPoints(const DoubleArray& xs, const DoubleArray& ys) {
  // ToVector refuses any shape but one-dimensional, so a 2-D array raises ValueError instead of
  // being flattened into points.
  const std::vector<double> x = ToVector(xs, "CertainPLFunction", "xs");
  const std::vector<double> y = ToVector(ys, "CertainPLFunction", "ys");
  // The loop below counts by x alone and reads y at the same index: with 3 xs and 2 ys it would
  // read y[2], past the end.
  if (x.size() != y.size()) {
    ThrowValueError("CertainPLFunction", "xs and ys must have one value per point, not " +
                                             std::to_string(x.size()) + " and " +
                                             std::to_string(y.size()));
  }
  CertainPLFunction f;
  // Two empty arrays skip the loop and give a function without points, as the constructor without
  // arguments does.
  for (std::size_t i = 0; i < x.size(); ++i) f.addPoint(x[i], y[i]);
  return f;
}

// Compares the stored points, not the function they describe: xs [0, 10] with ys [0, 20] and xs
// [0, 5, 10] with ys [0, 10, 20] draw the same line but are not equal.
bool Same(const CertainPLFunction& a, const CertainPLFunction& b) {
  const auto [ax, ay] = Points(a);
  const auto [bx, by] = Points(b);
  // Comparing the x lengths is enough, since Points returns as many ys as xs; the loop then stays
  // in range for all four vectors.
  if (ax.size() != bx.size()) return false;
  for (std::size_t i = 0; i < ax.size(); ++i) {
    if (!SameBits(ax[i], bx[i]) || !SameBits(ay[i], by[i])) return false;
  }
  return true;
}

}  // namespace

// Registers the Python class on the module. Calls over arrays and the sum run without the GIL and
// therefore work on copies, while the other methods read the live object with the GIL held.
// Operators marked is_operator answer NotImplemented for an operand of a foreign type, which lets
// Python try the other operand before it raises TypeError.
void BindCertainPlFunction(py::module_& m) {
  py::class_<CertainPLFunction>(m, "CertainPLFunction", R"doc(
An exact piecewise-linear function given by points (x, y), kept in the order given.

Calling it interpolates linearly between neighbouring points and is constant beyond
the first and the last point; evaluation expects the x values to ascend. It is
called on a number (giving a float) or on an array-like (giving an array of the same
shape, in one C++ loop).

>>> f = dubrix.CertainPLFunction([0, 10], [0, 20])
>>> f(2.5), f([0, 5, 20])
(5.0, array([ 0., 10., 20.]))
)doc")
      .def(py::init<>(), "A function without points.")
      .def(py::init(&FromPoints), py::arg("xs"), py::arg("ys"),
           "The points (xs[i], ys[i]) in the order given. ValueError when the two are not "
           "one-dimensional or not of one length.")
      .def("add_point", &CertainPLFunction::addPoint, py::arg("x"), py::arg("y"),
           "Appends (x, y) after the stored points, as given (an x already present is "
           "stored again; nothing is checked). Never raises.\n\n"
           ">>> f = dubrix.CertainPLFunction()\n"
           ">>> f.add_point(0, 1); f.add_point(4, 3)\n"
           ">>> f(1.0), len(f)\n"
           "(1.5, 2)\n")
      .def_property_readonly(
          "xs", [](const CertainPLFunction& f) { return ToArray(Points(f).first); },
          "The x values, a new float64 array, in stored order.")
      .def_property_readonly(
          "ys", [](const CertainPLFunction& f) { return ToArray(Points(f).second); },
          "The y values, a new float64 array, in stored order.")
      .def("__len__", &CertainPLFunction::Count, "The number of points.")
      .def(
          "__call__",
          [](const CertainPLFunction& f, py::handle t) -> py::object {
            // A number is answered with the GIL held. An array is answered without it,
            // from a copy: the function is mutable (add_point), and another thread may
            // add a point while this one computes.
            if (IsScalar(t)) return py::float_(f.getYatX(ScalarValue(t, "CertainPLFunction", "t")));
            // The copy has to be made here, before Elementwise releases the GIL. The lambda below
            // may hold it by reference because Elementwise finishes before this scope ends.
            const CertainPLFunction copy = f;
            // Scalars have already returned, so this call takes the array route, with one getYatX
            // per element. If one throws, unwinding takes the GIL back before pybind11 turns the
            // exception into a Python error.
            return Elementwise(t, "CertainPLFunction", "t",
                               [&copy](double x) { return copy.getYatX(x); });
          },
          py::arg("t"), R"doc(
The value at t: a float for a number, an array of the same shape for an array-like.

Left of the first point it is the first y, right of the last the last y, between
two points the line through them. A NaN t gives NaN (on a one-point function, that
point's y). Raises ValueError for a function without points.

>>> dubrix.CertainPLFunction([0, 10], [0, 20])(2.5)
5.0
)doc")
      .def(
          // The operands arrive as copies (taken with the GIL held), so that another
          // thread's add_point cannot change them while the sum runs without it.
          "__add__",
          [](CertainPLFunction a, CertainPLFunction b) {
            // Lasts until the sum is built; the GIL is held again when pybind11 wraps the returned
            // value in a Python object.
            py::gil_scoped_release release;
            return a + b;
          },
          py::is_operator(),
          "The sum, both operands constant beyond their ends, at the union of their x values. "
          "ValueError for an operand without points or whose x values do not ascend strictly.")
      .def(
          "__mul__", [](const CertainPLFunction& f, double c) { return f * c; }, py::is_operator(),
          "Every y multiplied by the number.")
      .def(
          "__rmul__", [](const CertainPLFunction& f, double c) { return f * c; }, py::is_operator(),
          "Every y multiplied by the number.")
      .def(
          "to_xml", [](const CertainPLFunction& f) { return f.toXml().OuterXml(); },
          "The 'plf' XML text; numbers carry six significant digits.")
      .def_static(
          "from_xml",
          [](const std::string& text) {
            // Reading starts from an empty function, so the result holds points from this text
            // alone. When a misplaced child ends the walk, the points before it are still
            // returned: children v1, v2, v2 give one point and the diagnostic line.
            CertainPLFunction f;
            f.fromXml(ParseXml(text));
            return f;
          },
          py::arg("text"),
          "The points of the first 'plf' element of `text`, in document order. A child out of "
          "place ends the reading with a line on standard output ('Required <v1> tag is "
          "missing'). dubrix.XmlError for malformed text or no 'plf' element, ValueError for "
          "number text that does not convert.")
      .def(
          "__eq__",
          [](const CertainPLFunction& a, const CertainPLFunction& b) { return Same(a, b); },
          py::is_operator(), "Same points in the same order, bit for bit.")
      .def("__repr__",
           [](const CertainPLFunction& f) {
             // Only a count of 1 takes the singular, so a function without points shows as
             // "CertainPLFunction(0 points)".
             return "CertainPLFunction(" + std::to_string(f.Count()) +
                    (f.Count() == 1 ? " point)" : " points)");
           })
      .def(py::pickle(
          [](const CertainPLFunction& f) {
            // The state is two float64 arrays, which keep each value exactly; the XML form would
            // round to six significant digits.
            auto [xs, ys] = Points(f);
            return py::make_tuple(ToArray(xs), ToArray(ys));
          },
          [](const py::tuple& state) {
            // The 2 is the number of fields in the tuple built above, so a change to one needs a
            // change to the other.
            const PickledState fields("CertainPLFunction", state, 2);
            // Field 0 is xs and field 1 is ys. Swapping them would raise no error, as both have
            // the same type and length, but would exchange the axes.
            return FromPoints(fields.Field<DoubleArray>(0), fields.Field<DoubleArray>(1));
          }));
  // Points can be added, so a function is not hashable.
  m.attr("CertainPLFunction").attr("__hash__") = py::none();
}

}  // namespace Dubrix::python
