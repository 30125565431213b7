// dubrix.CertainPLFunction, dubrix.YUncertainPLFunction and dubrix.UncertainPLFunction.
//
// The library's y-uncertain function keeps its distributions to itself, so the
// binding keeps a copy of every stored point beside it, updated by the same rules
// (a valid distribution only, an equal x replaced): that copy is what the points,
// equality and pickling read, at full precision.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dubrix/plfunction/certain_pl_function.hpp"
#include "dubrix/plfunction/uncertain_pl_function.hpp"
#include "dubrix/plfunction/y_uncertain_pl_function.hpp"
#include "dubrix/xml/convert.hpp"
#include "dubrix/xml/number_text.hpp"
#include "plfunction/internal/plf_form.hpp"
#include "python/arrays.hpp"
#include "python/bindings.hpp"
#include "python/errors.hpp"
#include "python/values.hpp"

namespace py = pybind11;
using Numeric_PUD::RealPUD;
using PLFunction::CertainPLFunction;

namespace Dubrix::python {
namespace {

// A y-uncertain function and the points it stores.
struct YFunction {
  // The library object does the evaluation (apply, hull, mean_function, to_xml). It and the map
  // below must hold the same points, so new points go in through Add and not directly into either
  // member.
  PLFunction::yUncertainPLFunction function;
  // Read by xs, distributions, len, equality, repr and pickling. The map's order gives ascending x
  // whatever the order of insertion.
  std::map<double, RealPUD> points;

  // Stores pud at x as the library does; false when the library refuses it (a
  // distribution that is not valid; it prints its line).
  bool Add(double x, const RealPUD& pud) {
    // The library goes first for two reasons. A NaN x throws before the map is touched, and NaN as
    // a key would break the map's ordering. An invalid distribution also has to reach the library
    // for its message to be printed, which is why validity is tested after the call and not
    // before.
    function.addPoint(x, pud);  // a NaN x throws here
    if (!pud.isValidPUD()) return false;
    // An equal x replaces the distribution but keeps the key already there: after adding at 0 and
    // then at -0, the map holds one point with key 0 and the second distribution.
    points.insert_or_assign(x, pud);
    return true;
  }
};

// The points of a certain function, (x, y) in stored order.
std::pair<std::vector<double>, std::vector<double>> Points(const CertainPLFunction& f) {
  // Reads the points through the library's indexed getters into two vectors of equal length. The
  // xs and ys properties, equality and pickling build on this, so each such read costs a full
  // copy.
  std::vector<double> xs, ys;
  // The getters are called with a 32-bit index, hence the conversion of Count().
  const auto n = static_cast<std::int32_t>(f.Count());
  for (std::int32_t i = 0; i < n; ++i) {
    xs.push_back(f.getX(i));
    ys.push_back(f.getY(i));
  }
  return {std::move(xs), std::move(ys)};
}

// Shared by the Python constructor and by unpickling, so a restored state passes the same shape
// and length checks as arguments do.
CertainPLFunction FromPoints(const DoubleArray& xs, const DoubleArray& ys) {
  const std::vector<double> x = ToVector(xs, "CertainPLFunction", "xs");
  const std::vector<double> y = ToVector(ys, "CertainPLFunction", "ys");
  // Checked before the loop, which indexes y by the length of x and would read past its end if y
  // were shorter.
  if (x.size() != y.size()) {
    ThrowValueError("CertainPLFunction", "xs and ys must have one value per point, not " +
                                             std::to_string(x.size()) + " and " +
                                             std::to_string(y.size()));
  }
  CertainPLFunction f;
  // Points are appended one at a time without sorting or merging, so [3, 1] and repeated x values
  // stay as given.
  for (std::size_t i = 0; i < x.size(); ++i) f.addPoint(x[i], y[i]);
  return f;
}

// Order counts: the same points added in another order make an unequal function. Comparing the x
// lengths is enough, since Points returns as many y values as x values. Comparison by bits makes
// NaN equal to an identical NaN and 0 unequal to -0.
bool Same(const CertainPLFunction& a, const CertainPLFunction& b) {
  const auto [ax, ay] = Points(a);
  const auto [bx, by] = Points(b);
  if (ax.size() != bx.size()) return false;
  for (std::size_t i = 0; i < ax.size(); ++i) {
    if (!SameBits(ax[i], bx[i]) || !SameBits(ay[i], by[i])) return false;
  }
  return true;
}

// Both maps are in ascending x, so points pair up by position and the order of adding them does
// not matter.
bool Same(const YFunction& a, const YFunction& b) {
  // Needed before the loop: the loop tests just j against its end, and i would run past its own
  // end if a had fewer points.
  if (a.points.size() != b.points.size()) return false;
  auto i = a.points.begin();
  for (auto j = b.points.begin(); j != b.points.end(); ++i, ++j) {
    // The keys are compared by bits although the map treats 0 and -0 as one x, so functions whose
    // first point was stored at 0 and at -0 are unequal.
    if (!SameBits(i->first, j->first) || !SameRealPud(i->second, j->second)) return false;
  }
  return true;
}

// Turns an interval into the (low, high) pair that apply returns. The unknown flag is dropped, and
// the call creates Python objects, so the GIL must be held.
py::tuple Range(const Interval::RealInterval& r) {
  return py::make_tuple(r.getlowerBound(), r.getupperBound());
}

// Registers the certain function directly as the library's class; no second copy of the points is
// needed, because getX and getY give them back at full precision.
void BindCertain(py::module_& m) {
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
            // The copy must be made before Elementwise starts, while no other Python thread can be
            // inside add_point. The lambda refers to this local, which lives until the finished
            // array is returned.
            const CertainPLFunction copy = f;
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
            // Released inside the body, when both parameters already hold their copies. The
            // guard's destructor takes the GIL back before pybind11 converts the sum to a Python
            // object, and also when a + b throws, before the exception is translated.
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
            // Reading starts from a function without points, so the result holds what the document
            // supplies and nothing else.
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
             // Shows the count alone, with the singular for exactly one point; zero gives "0
             // points".
             return "CertainPLFunction(" + std::to_string(f.Count()) +
                    (f.Count() == 1 ? " point)" : " points)");
           })
      .def(py::pickle(
          [](const CertainPLFunction& f) {
            // The state is a pair of arrays in stored order, which keeps the full precision that
            // the XML text loses.
            auto [xs, ys] = Points(f);
            return py::make_tuple(ToArray(xs), ToArray(ys));
          },
          [](const py::tuple& state) {
            // Must come before state[0] and state[1] are read.
            if (state.size() != 2) {
              ThrowValueError("CertainPLFunction.__setstate__", "the state is not a function's");
            }
            // FromPoints appends in array order, so the restored function compares equal to the
            // pickled one.
            return FromPoints(state[0].cast<DoubleArray>(), state[1].cast<DoubleArray>());
          }));
  // Points can be added, so a function is not hashable.
  m.attr("CertainPLFunction").attr("__hash__") = py::none();
}

// Python's class wraps YFunction, not the library's class. Evaluation reads g.function while the
// listing methods read g.points; a method that changes one has to change the other.
void BindYUncertain(py::module_& m) {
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
            // Refuses an invalid distribution before anything is stored, so Python gets an
            // exception in place of the library's printed line. A NaN x is let through on purpose:
            // addPoint inside Add raises the error for it.
            if (!std::isnan(x) && !pud.isValidPUD()) {
              ThrowValueError("YUncertainPLFunction.add_point",
                              "the distribution at x " + Xml::FormatDouble(x) +
                                  " is not valid: its probabilities do not add up to exactly 1 "
                                  "(use its normalized())");
            }
            // The returned bool needs no test, because the check above has already ruled out an
            // invalid distribution.
            g.Add(x, pud);
          },
          py::arg("x"), py::arg("pud"),
          "Stores a copy of `pud` at x, replacing one stored at an equal x (0 and -0 are "
          "equal). ValueError for a distribution that is not valid (the function is then "
          "unchanged) and for a NaN x.")
      .def_property_readonly(
          "xs",
          [](const YFunction& g) {
            // Map keys come out in ascending order, and distributions below walks the same map, so
            // index i means the same point in both.
            std::vector<double> xs;
            for (const auto& [x, pud] : g.points) xs.push_back(x);
            return ToArray(xs);
          },
          "The x values, ascending, a new float64 array.")
      .def_property_readonly(
          "distributions",
          [](const YFunction& g) {
            // The vector becomes a Python list through pybind11/stl.h. Its elements are copies, so
            // nothing done with them reaches the stored points.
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
            // Three kinds of argument are told apart in order: a number, a RealInterval, then
            // whatever converts to an array. The interval must be recognised before ArrayArgument,
            // which would try to read it as numbers.
            if (IsScalar(t)) {
              const double x = ScalarValue(t, "YUncertainPLFunction.apply", "t");
              // The GIL stays held for one number, so the stored function is used without a copy.
              // With hulls (1, 2) at 0 and (3, 6) at 10, t = 5 lies halfway and gives (2, 4).
              return Range(g.function.Apply(g.function, x));
            }
            // The rest runs without the GIL, on a copy taken with it held: the function is
            // mutable (add_point), and another thread may add a point meanwhile.
            const PLFunction::yUncertainPLFunction function = g.function;
            if (py::isinstance<Interval::RealInterval>(t)) {
              const auto ii = t.cast<Interval::RealInterval>();
              // Declared outside the inner block so the result survives it: the GIL must be back
              // before Range builds a tuple.
              Interval::RealInterval r;
              {
                // Covers the evaluation alone. If Apply throws, leaving the block restores the GIL
                // before the exception reaches pybind11.
                py::gil_scoped_release release;
                r = function.Apply(function, ii);
              }
              return Range(r);
            }
            const DoubleArray in = ArrayArgument(t, "YUncertainPLFunction.apply", "t");
            // Both results take the input's shape, so a 2 by 3 input gives two 2 by 3 arrays.
            std::vector<py::ssize_t> shape(in.shape(), in.shape() + in.ndim());
            py::array_t<double> lo(shape), hi(shape);
            // The pointers are fetched while the GIL is held, so the loop below reads and writes
            // plain doubles. The arrays themselves are declared outside the block, which means
            // they are released with the GIL held even when Apply throws.
            double* l = lo.mutable_data();
            double* h = hi.mutable_data();
            const double* src = in.data();
            {
              py::gil_scoped_release release;
              // One flat index serves input and outputs whatever the number of dimensions; this
              // relies on the input lying contiguously in the same row-major order as the new
              // arrays. A NaN element makes Apply throw, and then no partial result is returned.
              // With size 0 the loop body does not run, so Apply is not asked at all.
              for (py::ssize_t i = 0; i < in.size(); ++i) {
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
            // A distribution concentrated at 0 also has the hull (0, 0), so this result alone does
            // not show whether x is stored; xs does. No interpolation takes place, unlike in
            // apply.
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
            // The document is parsed whole before the walk begins, so malformed text fails before
            // a point is stored. doc is a named local because ReadPlf reads from it throughout.
            const Dubrix::Xml::XmlDocument doc = ParseXml(text);
            YFunction g;
            // The library's reading walk, storing every point in both places. A "v2"
            // holds a "pud", or a number read as the distribution of that number.
            PLFunction::internal::ReadPlf(
                doc, "YUncertainPLFunction.from_xml",
                [&g](double x, const Dubrix::Xml::XmlNode& v2) {
                  // The first child decides how the v2 is read. A child named pud is read as a
                  // distribution; otherwise, including when there is no child, the text of the v2
                  // is converted to a number, so 3.5 becomes RealPUD(3.5).
                  const Dubrix::Xml::XmlNode first = v2.FirstChild();
                  if (!first.IsNull() && first.Name() == "pud") {
                    RealPUD pud;
                    pud.fromXml(first);
                    // Going through Add fills the library function and the map together. Its
                    // result is ignored: an invalid distribution is skipped and the walk goes on
                    // with the next point. A later point at an equal x replaces the earlier one.
                    g.Add(x, pud);
                  } else {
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
             // Counts the map's entries, so an x added twice counts once.
             return "YUncertainPLFunction(" + std::to_string(g.points.size()) +
                    (g.points.size() == 1 ? " point)" : " points)");
           })
      .def(py::pickle(
          [](const YFunction& g) {
            // The state is a tuple with one element, a list of (x, RealPUD) pairs in ascending x.
            // The distributions go in as Python objects, so pickling a function relies on RealPUD
            // being picklable itself.
            py::list points;
            for (const auto& [x, pud] : g.points) points.append(py::make_tuple(x, pud));
            return py::make_tuple(points);
          },
          [](const py::tuple& state) {
            // The library function has no state of its own in the pickle. Replaying the pairs
            // through Add rebuilds it together with the map, under the same rules as for new
            // points.
            YFunction g;
            for (py::handle point : state[0].cast<py::list>()) {
              const auto p = point.cast<py::tuple>();
              g.Add(p[0].cast<double>(), p[1].cast<const RealPUD&>());
            }
            return g;
          }));
  // Equality depends on the points, so a hash based on them would change after add_point and a
  // dictionary could no longer find its key.
  m.attr("YUncertainPLFunction").attr("__hash__") = py::none();
}

// A mixture and its entries, each entry's function with its points.
struct Mixture {
  // Supplies the probabilities, the index check and the mean function. Entry i here and entry i of
  // the vector below must describe the same pair, so both are appended to in step, in add and in
  // unpickling.
  PLFunction::UncertainPLFunction mixture;
  // Held beside the mixture because function_at, equality and pickling need the functions with
  // their points, as YFunction keeps them. Each pair has the probability first, although add takes
  // it second.
  std::vector<std::pair<double, YFunction>> entries;
};

// Registers the mixture. In the example below the mean at 0 is 0.25 * 1 + 0.75 * 5 = 4 and at 10
// it is 0.25 * 3 + 0.75 * 7 = 6.
void BindMixture(py::module_& m) {
  py::class_<Mixture>(m, "UncertainPLFunction", R"doc(
A probability-weighted mixture of y-uncertain functions.

Entries keep their order; nothing is checked or normalised. mean_function() is the
probability-weighted sum of the entries' mean functions.

>>> g, h = dubrix.YUncertainPLFunction(), dubrix.YUncertainPLFunction()
>>> g.add_point(0, dubrix.RealPUD(1.0)); g.add_point(10, dubrix.RealPUD(3.0))
>>> h.add_point(0, dubrix.RealPUD(5.0)); h.add_point(10, dubrix.RealPUD(7.0))
>>> mix = dubrix.UncertainPLFunction()
>>> mix.add(g, 0.25); mix.add(h, 0.75)
>>> mix.mean_function()([0, 10])
array([4., 6.])
)doc")
      .def(py::init<>(), "A mixture without entries.")
      .def(
          "add",
          [](Mixture& mix, const YFunction& g, double prob) {
            // The library is called first, so if it throws, entries has not grown and the two
            // lists still match. Both calls take the function as it is now.
            mix.mixture.AddPLF(g.function, prob);
            mix.entries.emplace_back(prob, g);
          },
          py::arg("function"), py::arg("prob"),
          "Appends (prob, a copy of the function); later changes to it do not reach the "
          "mixture.")
      .def(
          "__len__", [](const Mixture& mix) { return mix.entries.size(); },
          "The number of entries.")
      .def(
          "prob_at",
          [](const Mixture& mix, std::int64_t index) {
            // The narrowing to 32 bits happens inside the lambda, so a failure there passes
            // through CallWithIndex just like a refusal by GetProbAt. Negative indexes do not
            // count from the end as they do in Python lists.
            return CallWithIndex([&] {
              return mix.mixture.GetProbAt(
                  CheckedInt32("UncertainPLFunction.prob_at", "index", index));
            });
          },
          py::arg("index"),
          "The probability of the entry at index. IndexError outside 0 ... len - 1.")
      .def(
          "function_at",
          [](const Mixture& mix, std::int64_t index) {
            // The library checks the index; the entry's copy is the one with its points.
            CallWithIndex([&] {
              // Called for its index check; the probability it returns is discarded.
              return mix.mixture.GetProbAt(
                  CheckedInt32("UncertainPLFunction.function_at", "index", index));
            });
            // Must follow the check: vector indexing tests nothing, and the cast would turn -1
            // into a huge position. It also relies on entries being as long as the library's list.
            // The returned function is a copy, so add_point on it leaves the mixture unchanged.
            return mix.entries[static_cast<std::size_t>(index)].second;
          },
          py::arg("index"),
          "A copy of the function of the entry at index. IndexError outside 0 ... len - 1.")
      .def(
          "mean_function", [](const Mixture& mix) { return mix.mixture.MeanPLF(); },
          "sum(prob_i * mean function_i) over the entries in order; no entries give a function "
          "without points. ValueError, with two or more entries, for an entry without points.")
      .def(
          "__eq__",
          [](const Mixture& a, const Mixture& b) {
            // Equal sizes are required before the loop indexes both vectors by the length of a.
            if (a.entries.size() != b.entries.size()) return false;
            for (std::size_t i = 0; i < a.entries.size(); ++i) {
              // Entries are compared by position, so the same functions and probabilities added in
              // another order make an unequal mixture. Probabilities are compared by bits and
              // functions through the map-based Same.
              if (!SameBits(a.entries[i].first, b.entries[i].first) ||
                  !Same(a.entries[i].second, b.entries[i].second)) {
                return false;
              }
            }
            return true;
          },
          py::is_operator(),
          "The same entries in the same order, every number bit for bit. A mixture is "
          "mutable (add), so it is not hashable.")
      .def("__repr__",
           [](const Mixture& mix) {
             return "UncertainPLFunction(" + std::to_string(mix.entries.size()) +
                    (mix.entries.size() == 1 ? " entry)" : " entries)");
           })
      .def(py::pickle(
          [](const Mixture& mix) {
            // One list of (probability, function) pairs in entry order. The functions are stored
            // as YUncertainPLFunction objects and pickled by that class's own state.
            py::list entries;
            for (const auto& [prob, g] : mix.entries) entries.append(py::make_tuple(prob, g));
            return py::make_tuple(entries);
          },
          [](const py::tuple& state) {
            // Rebuilds the mixture by repeating what add does, entry by entry, so order and
            // duplicates are kept.
            Mixture mix;
            for (py::handle entry : state[0].cast<py::list>()) {
              const auto e = entry.cast<py::tuple>();
              // A reference to the function inside the Python object, which the tuple e keeps
              // alive for this iteration. Both appends below read from it and must stay paired.
              const auto& g = e[1].cast<const YFunction&>();
              mix.mixture.AddPLF(g.function, e[0].cast<double>());
              mix.entries.emplace_back(e[0].cast<double>(), g);
            }
            return mix;
          }));
}

}  // namespace

// The order matters for the generated signatures: pybind11 writes a Python type name for classes
// already registered. YUncertainPLFunction's mean_function returns a CertainPLFunction, and the
// mixture's methods take and return YUncertainPLFunction, so each class comes after those it
// mentions.
void BindPlFunctions(py::module_& m) {
  BindCertain(m);
  BindYUncertain(m);
  BindMixture(m);
}

}  // namespace Dubrix::python
