// dubrix.IntegerPUD: the integer distribution, its pieces as arrays, normalisation,
// moments and its XML form.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "dubrix/distribution/integer_pud.hpp"
#include "dubrix/xml/number_text.hpp"
#include "python/arrays.hpp"
#include "python/bindings.hpp"
#include "python/errors.hpp"
#include "python/pickled_state.hpp"
#include "python/values.hpp"

namespace py = pybind11;
using Numeric_PUD::IntegerPUD;

namespace Dubrix::python {
namespace {

using BoundArray = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>;

// The array type converts its input to contiguous 64-bit integers, so elements can be read by
// plain index, and a bound such as 2^31 is still intact when the range check sees it. An empty
// array gives an empty vector.
std::vector<std::int32_t> ToBounds(const BoundArray& values, std::string_view name) {
  // A single number has 0 dimensions and is refused here too, as is a table of bounds.
  if (values.ndim() != 1) {
    ThrowValueError("IntegerPUD", std::string(name) + " must be one-dimensional, not of " +
                                      std::to_string(values.ndim()) + " dimensions");
  }
  std::vector<std::int32_t> out;
  out.reserve(static_cast<std::size_t>(values.size()));
  for (py::ssize_t i = 0; i < values.size(); ++i) {
    // The first bound outside 32 bits ends the conversion with an exception, and name tells the
    // caller which of the two arrays held it.
    out.push_back(CheckedInt32("IntegerPUD", name, values.data()[i]));
  }
  return out;
}

// Serves both the Python constructor and unpickling. It checks shapes, bound range and lengths,
// but not the content of the pieces: order, overlap, high < low and the sum of the probabilities
// pass through as given.
IntegerPUD FromArrays(const BoundArray& lows, const BoundArray& highs, const DoubleArray& probs,
                      bool unknown) {
  const std::vector<std::int32_t> lo = ToBounds(lows, "lows");
  const std::vector<std::int32_t> hi = ToBounds(highs, "highs");
  const std::vector<double> p = ToVector(probs, "IntegerPUD", "probs");
  // Comparing both other lengths with the first is enough to make all three equal, which the loop
  // below relies on when it indexes them together.
  if (lo.size() != hi.size() || lo.size() != p.size()) {
    ThrowValueError("IntegerPUD", "lows, highs and probs must have one value per piece, not " +
                                      std::to_string(lo.size()) + ", " + std::to_string(hi.size()) +
                                      " and " + std::to_string(p.size()));
  }
  std::vector<IntegerPUD::_PUD> pieces;
  pieces.reserve(lo.size());
  for (std::size_t i = 0; i < lo.size(); ++i) {
    // The last argument is the piece's own unknown flag. It starts as false, and unpickling puts
    // the stored flag in afterwards.
    pieces.push_back(IntegerPUD::_PUD{Interval::IntegerInterval(lo[i], hi[i], false), p[i]});
  }
  return IntegerPUD(std::move(pieces), unknown);
}

// Copies one value per piece into a new array, so changing the array in Python leaves the
// distribution as it was. Writing through a moving pointer works because a newly made
// one-dimensional array is contiguous. T is named by the caller and Get is deduced; no pieces give
// an empty array.
template <class T, class Get>
py::array_t<T> Column(const IntegerPUD& x, Get get) {
  py::array_t<T> out(static_cast<py::ssize_t>(x.pieces.size()));
  T* data = out.mutable_data();
  for (const IntegerPUD::_PUD& piece : x.pieces) *data++ = get(piece);
  return out;
}

py::array_t<std::int32_t> Lows(const IntegerPUD& x) {
  return Column<std::int32_t>(x, [](const auto& p) { return p.ii.getlowerBound(); });
}
py::array_t<std::int32_t> Highs(const IntegerPUD& x) {
  return Column<std::int32_t>(x, [](const auto& p) { return p.ii.getupperBound(); });
}
py::array_t<double> Probs(const IntegerPUD& x) {
  return Column<double>(x, [](const auto& p) { return p.prob; });
}

bool Same(const IntegerPUD& a, const IntegerPUD& b) {
  // The size test also protects the loop, which uses one index for both vectors.
  if (a.unknown != b.unknown || a.pieces.size() != b.pieces.size()) return false;
  for (std::size_t i = 0; i < a.pieces.size(); ++i) {
    const auto& p = a.pieces[i];
    const auto& q = b.pieces[i];
    if (p.ii.getlowerBound() != q.ii.getlowerBound() ||
        p.ii.getupperBound() != q.ii.getupperBound() || !SameBits(p.prob, q.prob) ||
        p.ii.isIntervalUnknown() != q.ii.isIntervalUnknown()) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Registers the class. Normalising and the moments run with the GIL released, since they work on
// C++ data alone, whereas the members that build arrays or tuples keep it.
void BindIntegerPud(py::module_& m) {
  py::class_<IntegerPUD>(m, "IntegerPUD", R"doc(
A distribution over whole numbers: pieces [low, high] of 32-bit integers, each
carrying `prob` spread evenly over its integers low ... high.

It has no arithmetic: it is built, normalised into ascending non-overlapping pieces,
tested for validity, summarised by its moments, and read and written as 'pud' XML.
Bounds outside the 32-bit range raise OverflowError.

>>> x = dubrix.IntegerPUD([0, 2], [3, 5], [0.4, 0.6])
>>> x.normalized().highs
array([1, 3, 5], dtype=int32)
)doc")
      .def(py::init<>(), "The unknown distribution.")
      .def(py::init(
               [](std::int64_t n) { return IntegerPUD(CheckedInt32("IntegerPUD", "number", n)); }),
           py::arg("number"), "The distribution of one integer.")
      .def(py::init(&FromArrays), py::arg("lows"), py::arg("highs"), py::arg("probs"),
           py::arg("unknown") = false,
           "The pieces in the order given, nothing checked. ValueError when the arrays are not "
           "one-dimensional or not of one length, OverflowError for a bound outside 32 bits.")
      .def_property_readonly("lows", &Lows, "The lower bounds, a new int32 array.")
      .def_property_readonly("highs", &Highs, "The upper bounds, a new int32 array.")
      .def_property_readonly("probs", &Probs, "The probabilities, a new float64 array.")
      .def_property_readonly(
          "unknown", [](const IntegerPUD& x) { return x.unknown; },
          "Whether the distribution is unknown.")
      .def(
          "__len__", [](const IntegerPUD& x) { return x.pieces.size(); }, "The number of pieces.")
      .def(
          "normalized",
          [](const IntegerPUD& x) {
            // Normalize works in place, so it is given a copy. In the class example [0, 3] spreads
            // 0.4 as 0.1 an integer and [2, 5] spreads 0.6 as 0.15, which gives [0, 1] with 0.2,
            // [2, 3] with 0.5 and [4, 5] with 0.3.
            IntegerPUD y = x;
            y.Normalize();
            return y;
          },
          py::call_guard<py::gil_scoped_release>(),
          "A new distribution of ascending pieces sharing no integer, giving every integer the "
          "probability it had (up to rounding); stretches of zero probability give no piece. "
          "ValueError for a piece with high < low.")
      .def("is_valid", &IntegerPUD::isValidPUD,
           "No neighbours share their touching bound and the probabilities, added in piece "
           "order, are exactly 1.0.")
      .def("mean", &IntegerPUD::Mean, py::call_guard<py::gil_scoped_release>(),
           "0.5 * sum(prob * (low + high)); -99.0 for an unknown distribution.")
      .def("std", &IntegerPUD::Std_Dev, py::call_guard<py::gil_scoped_release>(),
           "The standard deviation, each piece spread over its integers ([0, 10] gives "
           "sqrt(10)); -99.0 for an unknown distribution. ValueError for high < low.")
      .def(
          "to_xml", [](const IntegerPUD& x) { return x.toXml().OuterXml(); },
          "The 'pud' XML text; probabilities carry six significant digits, bounds are exact.")
      .def_static(
          "from_xml",
          [](const std::string& text) {
            // Starts as the unknown distribution and is filled from the parsed document. If
            // parsing or reading throws, this local object is dropped and Python receives the
            // exception alone.
            IntegerPUD x;
            x.fromXml(ParseXml(text));
            return x;
          },
          py::arg("text"),
          "The distribution of the first 'pud' element of `text`. dubrix.XmlError for "
          "malformed text or a missing node, ValueError for a bound that is not a 32-bit "
          "integer or a prob that is not a number.")
      .def(
          "__eq__", [](const IntegerPUD& a, const IntegerPUD& b) { return Same(a, b); },
          py::is_operator(), "Same pieces, bit for bit, and the same unknown flags.")
      .def("__hash__",
           [](const IntegerPUD& x) {
             // Must agree with Same: whatever goes in here has to be compared there, or equal
             // objects could hash differently. The pieces' own unknown flags are left out, which
             // is allowed; distributions differing in those alone share a hash and __eq__ tells
             // them apart.
             BitHash h;
             h.Add(std::uint64_t{x.unknown});
             for (const auto& p : x.pieces) {
               // A negative bound wraps to a large unsigned value, -1 to 2^64 - 1, so different
               // bounds still give different inputs to the hash.
               h.Add(static_cast<std::uint64_t>(p.ii.getlowerBound()))
                   .Add(static_cast<std::uint64_t>(p.ii.getupperBound()))
                   .Add(p.prob);
             }
             return h.Value();
           })
      .def("__repr__",
           [](const IntegerPUD& x) {
             if (x.unknown) return std::string("IntegerPUD(unknown)");
             // As a RealPUD's: the ends of the pieces with positive probability and the
             // probabilities' sum in piece order.
             std::string text = "IntegerPUD(" + std::to_string(x.pieces.size()) +
                                (x.pieces.size() == 1 ? " piece" : " pieces");
             // Tells whether lo and hi hold real bounds yet. Without it their initial 0 would
             // count as a bound, and a single piece [5, 9] would be shown with support [0, 9].
             bool any = false;
             std::int32_t lo = 0, hi = 0;
             double total = 0.0;
             for (const IntegerPUD::_PUD& p : x.pieces) {
               // Added before the skip below, so the printed sum covers every piece, including
               // those that don't count towards the support.
               total += p.prob;
               // The negated comparison skips NaN along with zero and negative probabilities.
               if (!(p.prob > 0.0)) continue;
               // Pieces may be unordered or overlapping, so the first and last can't be taken as
               // the ends: [10, 12] followed by [0, 3] has support [0, 12].
               lo = any ? std::min(lo, p.ii.getlowerBound()) : p.ii.getlowerBound();
               hi = any ? std::max(hi, p.ii.getupperBound()) : p.ii.getupperBound();
               any = true;
             }
             text += any ? ", support [" + std::to_string(lo) + ", " + std::to_string(hi) + "]"
                         : std::string(", no support");
             return text + ", probability " + Xml::FormatDouble(total) + ")";
           })
      .def(py::pickle(
          [](const IntegerPUD& x) {
            // Lows, highs and probs don't carry the pieces' own unknown flags, and Same compares
            // them, so without this array a pickled copy could differ from its original.
            py::array_t<bool> flags(static_cast<py::ssize_t>(x.pieces.size()));
            bool* f = flags.mutable_data();
            for (const auto& p : x.pieces) *f++ = p.ii.isIntervalUnknown();
            // This order is the stored format, and the reader below picks the fields by position 0
            // to 4. Changing it on one side breaks loading, and changing it on both breaks pickles
            // already saved.
            return py::make_tuple(x.unknown, Lows(x), Highs(x), Probs(x), flags);
          },
          [](const py::tuple& state) {
            const PickledState fields("IntegerPUD", state, 5);
            // Going through FromArrays gives a loaded state the same shape, range and length
            // checks as arrays passed by a caller.
            IntegerPUD x = FromArrays(fields.Field<BoundArray>(1), fields.Field<BoundArray>(2),
                                      fields.Field<DoubleArray>(3), fields.Field<bool>(0));
            // Read after the pieces exist, because their number is the length the flags are
            // requested with.
            const py::array_t<bool> flags = fields.Flags(4, x.pieces.size());
            for (std::size_t i = 0; i < x.pieces.size(); ++i) {
              // A copy, as the interval it comes from is replaced by the next statement. The
              // bounds are kept and the stored flag takes the place of the false that FromArrays
              // set.
              const auto ii = x.pieces[i].ii;
              x.pieces[i].ii = Interval::IntegerInterval(ii.getlowerBound(), ii.getupperBound(),
                                                         flags.data()[i]);
            }
            return x;
          }));
}

}  // namespace Dubrix::python
