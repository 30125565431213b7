// dubrix.YUncertainPLFunction: a piecewise-linear function whose y at each x is a
// distribution; its points, ranges, mean function, XML form and pickling.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <string>
#include <vector>

#include "dubrix/xml/convert.hpp"
#include "dubrix/xml/number_text.hpp"
#include "plfunction/internal/plf_form.hpp"
#include "python/arrays.hpp"
#include "python/bindings.hpp"
#include "python/errors.hpp"
#include "python/pickled_state.hpp"
#include "python/values.hpp"
#include "python/y_function.hpp"

namespace py = pybind11;
using Numeric_PUD::RealPUD;

namespace Dubrix::python {

// Walks both maps side by side. They are sorted by x, so the order in which points were added
// doesn't matter. Only the stored points are compared, not the library's functions, which are
// built from the same points.
bool Same(const YFunction& a, const YFunction& b) {
  // With equal sizes the loop can test j alone, since i reaches its end at the same moment.
  if (a.points.size() != b.points.size()) return false;
  auto i = a.points.begin();
  for (auto j = b.points.begin(); j != b.points.end(); ++i, ++j) {
    // Keys are compared by bits although the map orders them by value: a point stored at 0.0 and
    // one at -0.0 would share a place in one map, yet they make two functions unequal.
    if (!SameBits(i->first, j->first) || !SameRealPud(i->second, j->second)) return false;
  }
  return true;
}

namespace {

// Creates Python objects, so it must be called with the GIL held.
py::tuple Range(const Interval::RealInterval& r) {
  return py::make_tuple(r.getlowerBound(), r.getupperBound());
}

}  // namespace

// A YFunction holds its points twice, and the methods divide between the two. apply, hull,
// mean_function and to_xml ask the library's function, while xs, distributions, length, equality,
// repr and pickling read the map. YFunction::Add keeps them in step, so every point, whether from
// add_point, XML or a pickle, goes through it.
void BindYUncertainPlFunction(py::module_& m) {
  py::class_<YFunction>(m, "YUncertainPLFunction", R"doc(
A piecewise-linear function whose y at each x is a distribution (a RealPUD).

Points are kept in ascending x, each x once; only valid distributions (probabilities
adding up to exactly 1.0) are stored, so a combined result is added as
x.normalized(). apply(t) gives the range of possible y at t, interpolating the
lowest and the highest y of the neighbouring points; mean_function() the certain
function of the means.

>>> g = dubrix.YUncertainPLFunction()
>>> g.add_point(0, dubrix.RealPUD([1], [2], [1]))
>>> g.add_point(10, dubrix.RealPUD([3], [6], [1]))
>>> g.apply(5)
(2.0, 4.0)
)doc")
      .def(py::init<>(), "A function without points.")
      .def(
          "add_point",
          [](YFunction& g, double x, const RealPUD& pud) {
            // Add would turn down an invalid distribution with just a printed line and a false
            // result, so the check is made first and raises instead. The test is exact:
            // probabilities 0.7, 0.2, 0.1 added in that order miss 1.0 in the last bit and are
            // refused. A NaN x skips this branch so that Add reports the NaN and not the
            // distribution.
            if (!std::isnan(x) && !pud.isValidPUD()) {
              ThrowValueError("YUncertainPLFunction.add_point",
                              "the distribution at x " + Xml::FormatDouble(x) +
                                  " is not valid: its probabilities do not add up to exactly 1 "
                                  "(use its normalized())");
            }
            // The result can be ignored: validity was settled above, and a NaN x throws inside
            // before the map is changed.
            g.Add(x, pud);
          },
          py::arg("x"), py::arg("pud"),
          "Stores a copy of `pud` at x, replacing one stored at an equal x (0 and -0 are "
          "equal). ValueError for a distribution that is not valid (the function is then "
          "unchanged) and for a NaN x.")
      .def_property_readonly(
          "xs",
          [](const YFunction& g) {
            // The map iterates in ascending x, so this order matches distributions index by index.
            std::vector<double> xs;
            for (const auto& [x, pud] : g.points) xs.push_back(x);
            return ToArray(xs);
          },
          "The x values, ascending, a new float64 array.")
      .def_property_readonly(
          "distributions",
          [](const YFunction& g) {
            std::vector<RealPUD> puds;
            for (const auto& [x, pud] : g.points) puds.push_back(pud);
            return puds;
          },
          "The distributions stored at xs, in the same order (copies).")
      .def(
          "__len__", [](const YFunction& g) { return g.points.size(); }, "The number of points.")
      .def(
          "apply",
          [](const YFunction& g, py::handle t) -> py::object {
            // A plain number is answered directly on g.function with the GIL held throughout, so
            // no copy of the function is needed.
            if (IsScalar(t)) {
              const double x = ScalarValue(t, "YUncertainPLFunction.apply", "t");
              return Range(g.function.Apply(g.function, x));
            }
            // The rest runs without the GIL, on a copy taken with it held: the function is
            // mutable (add_point), and another thread may add a point meanwhile.
            const PLFunction::yUncertainPLFunction function = g.function;
            // The interval test comes before the array conversion below, which is meant for
            // sequences of numbers.
            if (py::isinstance<Interval::RealInterval>(t)) {
              // Copied out of the Python object while the GIL is held, so the computation uses no
              // Python data.
              const auto ii = t.cast<Interval::RealInterval>();
              // Declared outside the inner block so that the result survives it. The block's end
              // takes the GIL back, which Range needs to build its tuple.
              Interval::RealInterval r;
              {
                py::gil_scoped_release release;
                r = function.Apply(function, ii);
              }
              return Range(r);
            }
            const DoubleArray in = ArrayArgument(t, "YUncertainPLFunction.apply", "t");
            // Both outputs take the input's shape, so a 2 by 3 array gives two 2 by 3 arrays and
            // an empty one gives two empty arrays.
            std::vector<py::ssize_t> shape(in.shape(), in.shape() + in.ndim());
            py::array_t<double> lo(shape), hi(shape);
            // All pointers are fetched before the GIL is released, and the loop works through them
            // alone.
            double* l = lo.mutable_data();
            double* h = hi.mutable_data();
            const double* src = in.data();
            {
              py::gil_scoped_release release;
              // Runs over the elements as one flat row, whatever the number of dimensions: a 2 by
              // 3 input is visited as positions 0 to 5, and each result goes to the same position
              // in both outputs.
              for (py::ssize_t i = 0; i < in.size(); ++i) {
                // A throw here, as for a NaN element, leaves the block through the release guard,
                // which takes the GIL back before pybind11 raises the Python error. The partly
                // filled arrays are dropped.
                const Interval::RealInterval r = function.Apply(function, src[i]);
                l[i] = r.getlowerBound();
                h[i] = r.getupperBound();
              }
            }
            return py::make_tuple(lo, hi);
          },
          py::arg("t"), R"doc(
The range (low, high) of possible y at t.

For a number t, a pair of floats: at a stored x the hull of its distribution, left
of the first x the first hull, right of the last the last one, in between the lines
through the neighbouring hulls' lows and highs. For an array-like t, a pair of arrays
of its shape. For a RealInterval, the range over it (the union of the ranges at both
ends and at every stored x between them; lower > upper gives (1, 0)).

Raises ValueError for a function without points or a NaN t.

>>> g = dubrix.YUncertainPLFunction()
>>> g.add_point(0, dubrix.uniform(1, 2)); g.add_point(10, dubrix.uniform(3, 6))
>>> g.apply(5), g.apply(dubrix.RealInterval(0, 10))
((2.0, 4.0), (1.0, 6.0))
>>> g.apply([0, 5])
(array([1., 2.]), array([2., 4.]))
)doc")
      .def(
          "hull",
          [](const YFunction& g, double x) {
            // A result of (0, 0) is not proof that x is missing, since a point mass at 0 has the
            // same hull. A caller who needs to know has to look in xs.
            const Tuple t = g.function.getMin_Max(g.function, x);
            return py::make_tuple(t.first, t.second);
          },
          py::arg("x"),
          "The hull (low, high) of the distribution stored at exactly x, gaps bridged; (0, 0) "
          "when x is not a stored x.")
      .def(
          "mean_function", [](const YFunction& g) { return g.function.MeanPLF(); },
          "The certain function through (x, mean of the distribution at x), ascending x.")
      .def(
          "to_xml", [](const YFunction& g) { return g.function.toXml().OuterXml(); },
          "The y-uncertain 'plf' XML text; numbers carry six significant digits.")
      .def_static(
          "from_xml",
          [](const std::string& text) {
            const Dubrix::Xml::XmlDocument doc = ParseXml(text);
            YFunction g;
            // The library's reading walk, storing every point in both places. A "v2"
            // holds a "pud", or a number read as the distribution of that number.
            PLFunction::internal::ReadPlf(
                doc, "YUncertainPLFunction.from_xml",
                [&g](double x, const Dubrix::Xml::XmlNode& v2) {
                  const Dubrix::Xml::XmlNode first = v2.FirstChild();
                  // An empty 'v2' has no first child, so IsNull is tested before the name is read.
                  // That case and a text child both go to the number branch.
                  if (!first.IsNull() && first.Name() == "pud") {
                    RealPUD pud;
                    pud.fromXml(first);
                    // The result is ignored on purpose: a refused distribution leaves both stores
                    // unchanged and reading goes on with the next point.
                    g.Add(x, pud);
                  } else {
                    // A 'v2' with the text 3 becomes the single point [3, 3] with probability 1,
                    // which is valid and so is stored.
                    g.Add(x, RealPUD(Dubrix::Xml::Convert::ToDouble(v2.InnerText())));
                  }
                });
            return g;
          },
          py::arg("text"),
          "The points of the first 'plf' element of `text`; a 'v2' holding a number is the "
          "distribution of that number. A distribution that is not valid is skipped with the "
          "line 'PUD to be added in PLF is invalid.' on standard output, as the library's "
          "reader does. dubrix.XmlError for malformed text or no 'plf' element, ValueError for "
          "number text that does not convert.")
      .def(
          "__eq__", [](const YFunction& a, const YFunction& b) { return Same(a, b); },
          py::is_operator(), "Same points with the same distributions, bit for bit.")
      .def("__repr__",
           [](const YFunction& g) {
             return "YUncertainPLFunction(" + std::to_string(g.points.size()) +
                    (g.points.size() == 1 ? " point)" : " points)");
           })
      .def(py::pickle(
          [](const YFunction& g) {
            py::list points;
            // Each distribution is pickled through RealPUD's own state, so its numbers keep full
            // precision, unlike in the XML form.
            for (const auto& [x, pud] : g.points) points.append(py::make_tuple(x, pud));
            return py::make_tuple(points);
          },
          [](const py::tuple& state) {
            const PickledState fields("YUncertainPLFunction", state, 1);
            YFunction g;
            for (py::handle point : fields.Field<py::list>(0)) {
              const auto p = fields.Convert<py::tuple>(point, 0);
              // The pair's length is tested before p[1] and p[0] are read.
              if (p.size() != 2) fields.Refuse("field 0 holds a point that is not (x, pud)");
              const auto pud = fields.Convert<RealPUD>(p[1], 0);
              // Checked here because Add would print a line and skip the point, and the restored
              // function would then lack a point without any error.
              if (!pud.isValidPUD())
                fields.Refuse("field 0 holds a distribution that is not valid");
              // Replaying the points through Add rebuilds the library's function along with the
              // map, so the pickle needs to hold the points alone.
              g.Add(fields.Convert<double>(p[0], 0), pud);
            }
            return g;
          }));
  // Equality depends on points that add_point can change, so a hash could go stale while the
  // object is a dictionary key. With None here, hash(g) raises TypeError.
  m.attr("YUncertainPLFunction").attr("__hash__") = py::none();
}

}  // namespace Dubrix::python
