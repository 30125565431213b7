// yUncertainPLFunction: a piecewise-linear function whose y at each given x is a
// distribution (a RealPUD) instead of a number.
//
// The points live in a map ordered by x: each x at most once, always read in
// ascending x. Only valid distributions (probabilities adding up to exactly 1) are
// stored. The function answers three questions: the range of possible y at a number
// or over an interval of x (`Apply`, interpolating the lowest and the highest
// possible y of the neighbouring points separately), the hull at a point
// (`getMin_Max`), and the certain function of the means (`MeanPLF`).
//
//   PLFunction::yUncertainPLFunction f;
//   f.addPoint(0.0, Numeric_PUD::RealPUD(Interval::RealInterval(1.0, 2.0, false)));
//   f.addPoint(10.0, Numeric_PUD::RealPUD(Interval::RealInterval(3.0, 6.0, false)));
//   Interval::RealInterval r = f.Apply(f, 5.0);  // [2, 4]
//
// The "plf" XML form is that of CertainPLFunction with a "pud" element inside each
// "v2"; a "v2" holding a number is read as the distribution of that number, so a
// certain document reads as a y-uncertain one.
#pragma once

#include <map>

#include "dubrix/distribution/real_pud.hpp"
#include "dubrix/interval/real_interval.hpp"
#include "dubrix/plfunction/certain_pl_function.hpp"
#include "dubrix/plfunction/tuple.hpp"
#include "dubrix/xml/xml_document.hpp"

namespace PLFunction {

class yUncertainPLFunction {
 public:
  // yUncertainPLFunction: a function without points.
  yUncertainPLFunction() = default;

  // addPoint stores a copy of `pud` at x, replacing a distribution stored at an
  // equal x (0 and −0 are equal). A distribution that is not valid is refused with
  // the line "PUD to be added in PLF is invalid." on std::cout, the function
  // unchanged. A NaN x, which has no place in the order, throws
  // std::invalid_argument.
  void addPoint(double x, Numeric_PUD::RealPUD pud);

  // getMin_Max: the hull (lower, upper) of plf's distribution at exactly x, the
  // union of its pieces' intervals with gaps bridged; (0, 0) when x is not a key or
  // when a piece's interval is unknown. Reads only `plf`, not this object.
  Tuple getMin_Max(const yUncertainPLFunction& plf, double x) const;

  // Apply(plf, xval): the range of y at xval. At a key it is the hull there; left of
  // the first key the first hull, right of the last key the last hull; in between
  // the lower and the upper bound follow the lines through the neighbouring hulls,
  // each as slope × xval + intercept with the intercept taken at the right-hand
  // point. Where the keys or the hulls lie so far apart that this form overflows
  // although they are finite, a bound is the line evaluated as CertainPLFunction's
  // getYatX does it then, from the fraction of the way between the keys. When both
  // slopes and both intercepts are NaN and some key or hull bound is not finite, it
  // prints "NAN in Apply method of yUncertainPLF." and returns the unknown interval. Throws
  // std::invalid_argument for a plf without points or a NaN xval. Reads only `plf`.
  Interval::RealInterval Apply(const yUncertainPLFunction& plf, double xval) const;

  // Apply(plf, ii): the range of y over [lo, hi] = ii (its unknown flag is not
  // consulted): the union of the ranges at lo, at every key strictly between lo and
  // hi, and at hi. lo > hi gives the standard empty interval [1, 0]. Throws as the
  // form above. Reads only `plf`.
  Interval::RealInterval Apply(const yUncertainPLFunction& plf, Interval::RealInterval ii) const;

  // MeanPLF: the certain function with one point (x, Mean of the distribution at x)
  // per key, in ascending x; an unknown distribution gives y = −99.
  CertainPLFunction MeanPLF() const;

  // toXml: a new document with the y-uncertain "plf" form, pairs in ascending x;
  // numbers carry six significant digits, so a distribution written from thirds
  // reads back invalid.
  Dubrix::Xml::XmlDocument toXml() const;

  // fromXml merges the points of the first "plf" element of `xd` into this function
  // through addPoint: a refused distribution prints its line and reading goes on. A
  // child out of place stops the reading with "Required <v1> tag is missing" or
  // "Required <v2> tag is missing"; the points stored before it remain. A document
  // without a "plf" element throws Dubrix::Xml::XmlMissingNode; number text that does
  // not convert (an empty "v2" included) throws std::invalid_argument or
  // std::out_of_range, and so does a "pud" piece the pud reader refuses (see
  // RealPUD::fromXml), the points stored before it remaining.
  void fromXml(const Dubrix::Xml::XmlDocument& xd);

 private:
  std::map<double, Numeric_PUD::RealPUD> points_;
};

}  // namespace PLFunction
