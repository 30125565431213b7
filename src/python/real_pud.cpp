// dubrix.RealPUD: its pieces as arrays, its moments, its operators, its XML form and
// pickling, templates and the probability-bounded interval.
#include <pybind11/numpy.h>
#include <pybind11/operators.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "detail/checks.hpp"
#include "dubrix/distribution/precision.hpp"
#include "dubrix/distribution/queries.hpp"
#include "dubrix/distribution/real_pud.hpp"
#include "dubrix/xml/number_text.hpp"
#include "python/arrays.hpp"
#include "python/bindings.hpp"
#include "python/errors.hpp"
#include "python/pickled_state.hpp"
#include "python/values.hpp"

namespace py = pybind11;
using Numeric_PUD::RealPUD;

namespace Dubrix::python {
namespace {

using Release = py::call_guard<py::gil_scoped_release>;

// Builds a distribution from three parallel columns: entry i of lows, highs and probs becomes
// piece i. The Python constructor and FromState both come through here, so a pickled value is held
// to the same shape and length rules as a new one. Three empty arrays pass the length check and
// give a distribution with no pieces.
RealPUD FromArrays(const DoubleArray& lows, const DoubleArray& highs, const DoubleArray& probs,
                   bool unknown) {
  // ToVector gets the class and argument names so that a refusal can say which of the three arrays
  // was at fault. The columns are copied into vectors, so the pieces built below don't depend on
  // the caller's arrays.
  const std::vector<double> lo = ToVector(lows, "RealPUD", "lows");
  const std::vector<double> hi = ToVector(highs, "RealPUD", "highs");
  const std::vector<double> p = ToVector(probs, "RealPUD", "probs");
  // The loop below indexes hi and p with lo's count, so a shorter column would be read past its
  // end. Lengths 3, 3 and 2 pass the first comparison and are caught by the second. Comparing both
  // against lo is enough, since two lengths equal to a third equal each other.
  if (lo.size() != hi.size() || lo.size() != p.size()) {
    ThrowValueError("RealPUD", "lows, highs and probs must have one value per piece, not " +
                                   std::to_string(lo.size()) + ", " + std::to_string(hi.size()) +
                                   " and " + std::to_string(p.size()));
  }
  std::vector<RealPUD::_PUD> pieces;
  pieces.reserve(lo.size());
  for (std::size_t i = 0; i < lo.size(); ++i) {
    // The trailing false marks this piece's interval as known. It is separate from the unknown
    // argument, which describes the whole distribution, and FromState sets it again from the
    // pickled flags. Bounds are taken as they come, so low > high is stored unchanged.
    pieces.push_back(RealPUD::_PUD{Interval::RealInterval(lo[i], hi[i], false), p[i]});
  }
  return RealPUD(std::move(pieces), unknown);
}

// Copies one number per piece into a new one-dimensional array, with get choosing which number.
// The array owns its memory, so writing to it from Python leaves the distribution as it was. It
// allocates a Python object, so the caller must hold the GIL.
template <class Get>
py::array_t<double> Column(const RealPUD& x, Get get) {
  py::array_t<double> out(static_cast<py::ssize_t>(x.pieces.size()));
  double* data = out.mutable_data();
  // The array was sized from the same pieces vector, so the pointer advances exactly once per
  // element. A distribution without pieces skips the loop and returns an empty array.
  for (const RealPUD::_PUD& piece : x.pieces) *data++ = get(piece);
  return out;
}

}  // namespace

// Compares the representation, not the distribution it describes. Pieces [0, 1] and [1, 2] with
// 0.5 each are unequal to the single piece [0, 2] with 1, and the same pieces in another order are
// unequal too. It sits outside the unnamed namespace because the comparison of y-uncertain
// functions calls it for every stored point.
bool SameRealPud(const RealPUD& a, const RealPUD& b) {
  // The piece counts must match before the loop, which indexes b by a's count.
  if (a.unknown != b.unknown || a.pieces.size() != b.pieces.size()) return false;
  for (std::size_t i = 0; i < a.pieces.size(); ++i) {
    const auto& p = a.pieces[i];
    const auto& q = b.pieces[i];
    // Comparing bits makes a bound of 0.0 differ from -0.0, and lets a NaN equal a NaN of the same
    // pattern, where == would do the opposite in both cases. The interval's own unknown flag takes
    // part as well, so a pickled copy that lost it would not compare equal.
    if (!SameBits(p.ri.getlowerBound(), q.ri.getlowerBound()) ||
        !SameBits(p.ri.getupperBound(), q.ri.getupperBound()) || !SameBits(p.prob, q.prob) ||
        p.ri.isIntervalUnknown() != q.ri.isIntervalUnknown()) {
      return false;
    }
  }
  return true;
}

namespace {

// Builds the text in stages, so that a distribution whose support can't be computed still has a
// readable form: first the piece count, then the support or a note that there is none, then the
// total probability.
std::string Repr(const RealPUD& x) {
  // The whole-distribution flag wins over everything else: pieces that an unknown distribution may
  // carry are not shown.
  if (x.unknown) return "RealPUD(unknown)";
  std::string text =
      "RealPUD(" + std::to_string(x.pieces.size()) + (x.pieces.size() == 1 ? " piece" : " pieces");
  // Support throws when it finds no usable piece, and a repr that raised would make such a value
  // hard to inspect. The support text is put together before it is appended, so a throw leaves the
  // piece count intact and the catch adds its note to a whole prefix.
  try {
    const Interval::RealInterval support = Numeric_PUD::Support(x);
    text += ", support [" + Xml::FormatDouble(support.getlowerBound()) + ", " +
            Xml::FormatDouble(support.getupperBound()) + "]";
  } catch (const std::exception&) {
    text += ", no support";  // no positive probability, or a piece no query accepts
  }
  // This is outside the try and runs for both outcomes, so the probability is printed even when
  // there is no support. A total other than 1 shows up here, as after a reduction that dropped
  // pieces.
  text += ", probability " + Xml::FormatDouble(Numeric_PUD::TotalProbability(x));
  return text + ")";
}

// The pickled state: every field of every piece, at full precision, then the
// instance's attributes (the package keeps a result's inputs and bound there).
py::tuple State(const py::object& self) {
  // The function takes the Python object instead of a RealPUD because it needs both the value and
  // the object's __dict__. The reference stays valid while self is held.
  const RealPUD& x = self.cast<const RealPUD&>();
  py::array_t<bool> piece_unknown(static_cast<py::ssize_t>(x.pieces.size()));
  bool* flags = piece_unknown.mutable_data();
  // The flags go into an array of their own because Column yields doubles only. They follow piece
  // order, which is how FromState matches them to the bounds again.
  for (const RealPUD::_PUD& piece : x.pieces) *flags++ = piece.ri.isIntervalUnknown();
  // The positions are the pickle format: 0 whole-distribution flag, 1 lows, 2 highs, 3 probs, 4
  // piece flags, 5 attributes. FromState reads by these numbers, so a reordering here would break
  // it and every pickle already written. The attribute dictionary is copied, so later assignments
  // on the object don't change a state already taken.
  return py::make_tuple(x.unknown,
                        Column(x, [](const RealPUD::_PUD& p) { return p.ri.getlowerBound(); }),
                        Column(x, [](const RealPUD::_PUD& p) { return p.ri.getupperBound(); }),
                        Column(x, [](const RealPUD::_PUD& p) { return p.prob; }), piece_unknown,
                        self.attr("__dict__").attr("copy")());
}

// A state of five fields (pickled before the attributes were kept) has none.
std::pair<RealPUD, py::dict> FromState(const py::tuple& state) {
  // The 5 and 6 are the accepted field counts: without and with the attribute dictionary.
  const PickledState fields("RealPUD", state, 5, 6);
  // Field 0 is passed last because FromArrays takes the unknown flag after the three columns. The
  // length check in there also covers a state whose columns disagree.
  RealPUD x = FromArrays(fields.Field<DoubleArray>(1), fields.Field<DoubleArray>(2),
                         fields.Field<DoubleArray>(3), fields.Field<bool>(0));
  // The loop reads one flag per piece, so the piece count goes along with the request for the
  // field.
  const py::array_t<bool> flags = fields.Flags(4, x.pieces.size());
  for (std::size_t i = 0; i < x.pieces.size(); ++i) {
    const Interval::RealInterval ri = x.pieces[i].ri;
    // FromArrays marked every interval as known, so each one is rebuilt with the same bounds and
    // its stored flag. A piece [0, 1] pickled with its flag set comes back from FromArrays with
    // the flag false and gets true here. Without this step the copy would not equal the original.
    x.pieces[i].ri =
        Interval::RealInterval(ri.getlowerBound(), ri.getupperBound(), flags.data()[i]);
  }
  // An empty dictionary keeps the return type the same for both lengths.
  if (fields.size() == 5) return {std::move(x), py::dict()};
  // For a class with dynamic attributes, pybind11 accepts a pair from the restoring function: the
  // first part becomes the value and the second the new object's __dict__.
  return {std::move(x), fields.Field<py::dict>(5)};
}

// Turns each input into 'pud' text, keeping the order, because a template term refers to its input
// by position. It works on Python objects throughout and needs the GIL.
std::vector<std::string> TemplateInputs(const py::sequence& inputs) {
  std::vector<std::string> texts;
  texts.reserve(inputs.size());
  for (py::handle input : inputs) {
    if (py::isinstance<RealPUD>(input)) {
      texts.push_back(input.cast<const RealPUD&>().toXml().OuterXml());
    } else if (py::isinstance<py::str>(input)) {
      // Text is passed on unparsed, so malformed input is reported later, when the template is
      // evaluated, and not here.
      texts.push_back(input.cast<std::string>());
    } else {
      throw py::type_error("Dubrix: from_template: an input is neither a RealPUD nor pud text");
    }
  }
  return texts;
}

}  // namespace

// Lets package code accept either a distribution or a number as an operand. The RealPUD test comes
// first, so a distribution is returned as a copy with its pieces unchanged. A number c becomes the
// single point [c, c] with probability 1. Anything else raises TypeError naming the operation and
// the operand's Python type.
RealPUD AsRealPud(py::handle value, std::string_view operation) {
  if (py::isinstance<RealPUD>(value)) return value.cast<RealPUD>();
  if (IsScalar(value)) return RealPUD(ScalarValue(value, operation, "the operand"));
  throw py::type_error(Dubrix::detail::Message(
      operation, "an operand of type " +
                     std::string(py::str(py::type::of(value).attr("__name__"))) +
                     " is neither a RealPUD nor a number"));
}

// Registers the class and the two module functions. Several operators have one overload for a
// distribution and one for a number, and pybind11 picks whichever accepts the argument. With
// py::is_operator an operand that neither accepts gives NotImplemented, so Python can try the
// other operand's method before raising TypeError. Where the number stands on the left, the
// reflected form rebuilds the order: 5 - x is (-x) + 5, so x on [1, 2] becomes [-2, -1] and then
// [3, 4].
void BindRealPud(py::module_& m) {
  // The dynamic attributes give each instance the __dict__ that State copies and FromState
  // restores. Without py::dynamic_attr there would be no such dictionary, and pickling would fail.
  py::class_<RealPUD> cls(m, "RealPUD", py::dynamic_attr(), R"doc(
A piecewise-uniform distribution: pieces [low, high], each with the probability
`prob` spread evenly over it (a piece of zero width is a point mass).

A RealPUD is an immutable value. Construct it from array-likes of equal length, from
a number (a single point), from a RealInterval (one piece with probability 1), from
a family (dubrix.normal, dubrix.pert, ...), or read it with RealPUD.from_xml. Nothing
is checked or normalised on construction.

Sums, products and the rest follow the current precision (dubrix.get_precision): by
default every pair of pieces is combined exactly and the result reduced to the
fewest pieces within 1e-4 of its exact distribution, which its error_bound states.
Under the operators' own rule (with dubrix.precision():) both operands are cut into
segments of probability at most 0.01, combined and reduced to at most 15 pieces, and
the pieces the reduction removes take their probability with them. Equality
compares every number bit for bit; pickle and copy keep every bit.

A distribution used twice is one quantity: x + x is 2 * x, and a result remembers
the inputs it came from (see dubrix.add); dubrix.iid(x) is an independent copy.

>>> x = dubrix.RealPUD([0, 1], [1, 3], [0.5, 0.5])
>>> len(x), x.mean()
(2, 1.25)
>>> s = x + dubrix.iid(x)   # two independent copies, within 1e-4 of exact
>>> s.support(), s.total_probability() == 1, s.error_bound < 1e-4
((0.0, 6.0), True, True)
>>> with dubrix.precision():   # the operators' rule: 15 pieces, the tails lost
...     x + dubrix.iid(x)
RealPUD(15 pieces, support [0.16, 5.52], probability 0.9896)
>>> x + x               # one quantity twice
RealPUD(2 pieces, support [0, 6], probability 1)
)doc");
  // The constructors are overloads told apart by their arguments: none, a number, an interval, or
  // three arrays with an optional flag.
  cls.def(py::init<>(), "The unknown distribution (RealPUD.unknown is True).")
      .def(py::init<double>(), py::arg("number"), "The distribution of one number: [c, c], prob 1.")
      .def(py::init<Interval::RealInterval>(), py::arg("interval"),
           "One piece, the interval as given, with probability 1.")
      .def(py::init(&FromArrays), py::arg("lows"), py::arg("highs"), py::arg("probs"),
           py::arg("unknown") = false,
           "The pieces (lows[i], highs[i], probs[i]) in the order given, nothing checked. "
           "ValueError when the three are not one-dimensional or not of one length.")
      .def_property_readonly(
          "lows",
          [](const RealPUD& x) {
            return Column(x, [](const auto& p) { return p.ri.getlowerBound(); });
          },
          "The pieces' lower bounds, a new float64 array, in piece order.")
      .def_property_readonly(
          "highs",
          [](const RealPUD& x) {
            return Column(x, [](const auto& p) { return p.ri.getupperBound(); });
          },
          "The pieces' upper bounds, a new float64 array, in piece order.")
      .def_property_readonly(
          "probs", [](const RealPUD& x) { return Column(x, [](const auto& p) { return p.prob; }); },
          "The pieces' probabilities, a new float64 array, in piece order.")
      .def_property_readonly(
          "unknown", [](const RealPUD& x) { return x.unknown; },
          "Whether the whole distribution is unknown; arithmetic on it gives the unknown "
          "distribution.")
      .def(
          "__len__", [](const RealPUD& x) { return x.pieces.size(); }, "The number of pieces.")
      .def("is_valid", &RealPUD::isValidPUD, Release(),
           "Whether the probabilities, added in piece order, are exactly 1.0 (0.1, 0.2, 0.7 "
           "is valid; 0.7, 0.2, 0.1 is not). Never raises.\n\n"
           ">>> x = dubrix.RealPUD([0, 1], [1, 3], [0.5, 0.5])\n"
           ">>> with dubrix.precision():   # the operators' rule loses some probability\n"
           "...     y = x + dubrix.iid(x)\n"
           ">>> x.is_valid(), y.is_valid(), y.normalized().is_valid()\n"
           "(True, False, True)\n")
      .def("is_singular", &RealPUD::isSingularPUD,
           "Whether it is one piece narrower than 1e-6, which arithmetic treats as a number. "
           "Never raises.\n\n"
           ">>> dubrix.RealPUD(2.5).is_singular(), dubrix.uniform(0, 1).is_singular()\n"
           "(True, False)\n")
      .def(
          "discretize",
          [](const RealPUD& x, std::int64_t n) {
            // n is accepted as 64 bits and narrowed here, so a count too large for the library is
            // refused with a message naming n and does not wrap to another number.
            const std::int32_t count = CheckedInt32("RealPUD.discretize", "n", n);
            // The GIL is released for the computation alone. It is taken back when the lambda
            // returns, before pybind11 turns the result into a Python object.
            py::gil_scoped_release release;
            return x.Discretize(count);
          },
          py::arg("n"),
          "n whole-number points of equal probability (each slice's mean + 0.5, truncated "
          "toward zero). n <= 0 gives the distribution of 0. ValueError for a point beyond "
          "the 32-bit range.\n\n"
          ">>> dubrix.uniform(0, 10).discretize(4).lows\n"
          "array([1., 4., 6., 9.])\n")
      .def(
          "to_xml", [](const RealPUD& x) { return x.toXml().OuterXml(); },
          "The 'pud' XML text: one piece element per piece, six significant digits (read "
          "back, three thirds sum to 0.999999). Use pickle for an exact copy.\n\n"
          ">>> dubrix.RealPUD([0], [1], [1 / 3]).to_xml()\n"
          "'<pud><piece prob=\"0.333333\" low=\"0\" high=\"1\"/></pud>'\n")
      .def_static(
          "from_xml",
          [](const std::string& text) {
            // Malformed text throws here, before any distribution exists. A failure in fromXml
            // discards the local x, so the caller never receives a partly read value.
            const Dubrix::Xml::XmlDocument doc = ParseXml(text);
            RealPUD x;
            x.fromXml(doc);
            return x;
          },
          py::arg("text"), R"doc(
The distribution of the first 'pud' element of `text`, its pieces in document order.

Raises dubrix.XmlError for malformed text or a missing element or attribute, and
ValueError for an attribute that is not a number.

>>> dubrix.RealPUD.from_xml('<pud><piece prob="1" low="0" high="1"/></pud>')
RealPUD(1 piece, support [0, 1], probability 1)
>>> dubrix.RealPUD.from_xml('<pud><piece prob="1"')
Traceback (most recent call last):
    ...
dubrix._dubrix.XmlError: Dubrix: XML: ...
)doc")
      .def(
          "__eq__", [](const RealPUD& a, const RealPUD& b) { return SameRealPud(a, b); },
          py::is_operator(), "Same pieces, bit for bit, and the same unknown flags.")
      .def("__hash__",
           [](const RealPUD& x) {
             // Mixes the same bits that equality compares, in piece order, so equal values hash
             // equal. The piece intervals' unknown flags are left out: values differing only there
             // share a hash, which Python permits, and __eq__ still tells them apart.
             BitHash h;
             // The explicit std::uint64_t is needed, as a bare bool would convert equally well to
             // either Add overload and the call would be ambiguous.
             h.Add(std::uint64_t{x.unknown});
             for (const auto& p : x.pieces) {
               h.Add(p.ri.getlowerBound()).Add(p.ri.getupperBound()).Add(p.prob);
             }
             return h.Value();
           })
      .def("__repr__", &Repr)
      .def(py::pickle(&State, &FromState));

  // Arithmetic. Every call that combines or reduces runs without the GIL.
  cls.def(
         "__neg__", [](const RealPUD& x) { return -x; }, py::is_operator(), Release(),
         "Every piece negated, the order reversed.")
      .def(
          "__add__", [](const RealPUD& x, const RealPUD& y) { return x + y; }, py::is_operator(),
          Release(), "The sum of independent distributions, at most 15 pieces.")
      .def(
          "__add__", [](const RealPUD& x, double c) { return x + c; }, py::is_operator(), Release(),
          "Every piece shifted by the number.")
      .def(
          "__radd__", [](const RealPUD& x, double c) { return c + x; }, py::is_operator(),
          Release(), "Every piece shifted by the number.")
      .def(
          "__mul__", [](const RealPUD& x, const RealPUD& y) { return x * y; }, py::is_operator(),
          Release(), "The product of independent distributions, at most 15 pieces.")
      .def(
          "__mul__", [](const RealPUD& x, double c) { return x * c; }, py::is_operator(), Release(),
          "Every piece scaled by the number; 0 gives the distribution of 0.")
      .def(
          "__rmul__", [](const RealPUD& x, double c) { return c * x; }, py::is_operator(),
          Release(), "Every piece scaled by the number.")
      .def(
          "__sub__", [](const RealPUD& x, const RealPUD& y) { return x - y; }, py::is_operator(),
          Release(), "The difference of independent distributions: x + (-y).")
      .def(
          "__sub__", [](const RealPUD& x, double c) { return x - c; }, py::is_operator(), Release(),
          "Every piece shifted by minus the number.")
      .def(
          "__truediv__", [](const RealPUD& x, const RealPUD& y) { return x / y; },
          py::is_operator(), Release(),
          "The quotient of independent distributions. ValueError when y has a piece of "
          "positive probability holding 0.")
      .def(
          "__truediv__", [](const RealPUD& x, double c) { return x / c; }, py::is_operator(),
          Release(), "Every piece divided by the number. ValueError for 0.")
      .def(
          "__rtruediv__", [](const RealPUD& x, double c) { return RealPUD(c) / x; },
          py::is_operator(), Release(),
          "The number divided by the distribution. ValueError when it has a piece of positive "
          "probability holding 0.")
      .def(
          "__rsub__", [](const RealPUD& x, double c) { return (-x) + c; }, py::is_operator(),
          Release(), "The number minus the distribution: -x shifted by the number.");

  m.def(
      "prob_bound_interval",
      [](const std::vector<const RealPUD*>& inputs, const std::vector<double>& low_coefs,
         const std::vector<double>& high_coefs, double prob) {
        // The count is taken from inputs, so coefficient i belongs to input i and the extra last
        // coefficient is the constant. With one input X uniform on [0, 1], low_coefs [1, -1] gives
        // A = X - 1 and high_coefs [1, 1] gives B = X + 1. Their means are -0.5 and 1.5, so the
        // quantity between them has mean 0.5.
        return RealPUD::prob_bound_interval(inputs, low_coefs, high_coefs, prob,
                                            static_cast<std::int32_t>(inputs.size()));
      },
      py::arg("inputs"), py::arg("low_coefs"), py::arg("high_coefs"), py::arg("prob"), Release(),
      R"doc(
The distribution of a quantity lying, with probability `prob`, uniformly between
A = low_coefs[n] + sum(low_coefs[i] * X_i) and B = high_coefs[n] + sum(high_coefs[i] * X_i)
for the n independent inputs X_i, reduced to at most 15 pieces. The inputs are used
at full precision.

Raises ValueError when a coefficient list does not hold len(inputs) + 1 numbers or
an input has a piece with low > high.

>>> x = dubrix.RealPUD([0], [1], [1])
>>> y = dubrix.prob_bound_interval([x], [1, -1], [1, 1], 1.0)   # between X-1 and X+1
>>> round(y.normalized().mean(), 2)
0.5
)doc");

  m.def(
      "from_template",
      [](const std::string& tpud, const py::sequence& inputs) {
        // The inputs are Python objects, so they are turned into C++ strings while the GIL is
        // still held. That is why this function releases it by hand and doesn't use the Release
        // guard, which would cover the whole body.
        const std::vector<std::string> texts = TemplateInputs(inputs);
        py::gil_scoped_release release;
        // The count is that of the converted texts, so the valid term indices run from 0 to
        // texts.size() - 1.
        return RealPUD::fromTemplateString(tpud, texts, static_cast<std::int32_t>(texts.size()));
      },
      py::arg("template"), py::arg("inputs"), R"doc(
Evaluates a 'tpud' template over its inputs X[0] ... X[n-1]: each template piece is
a quantity lying, with its prob, between low + sum(low_coef * X[index]) and
high + sum(high_coef * X[index]); the pieces are combined and reduced to at most 15.
Every term is an independent input, even when two terms name the same index.

`inputs` holds RealPUDs or 'pud' texts; a RealPUD reaches the template through its
'pud' text, so with six significant digits (use prob_bound_interval for full
precision).

Raises dubrix.XmlError for malformed text, ValueError for an index outside
0 ... n-1 or a number that does not convert.

>>> t = ('<tpud><piece prob="1" low="0" high="1">'
...      '<term index="0" low_coef="1" high_coef="1"/></piece></tpud>')   # X to X + 1
>>> round(dubrix.from_template(t, [dubrix.RealPUD([0], [1], [1])]).normalized().mean(), 2)
1.01
)doc");
}

}  // namespace Dubrix::python
