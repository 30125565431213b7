// CertainPLFunction: an exact piecewise-linear function y = f(x) given by points.
//
// The points are kept in the order they were added; nothing sorts, merges or checks
// them. Evaluation interpolates linearly between neighbouring points and is constant
// beyond the first and the last point. Evaluation and `+` expect the x values to
// ascend in stored order; every operation that builds a function (`+`, `*`, the mean
// functions, `fromXml` of a document written from an ascending function) keeps that.
//
//   PLFunction::CertainPLFunction f;
//   f.addPoint(0.0, 0.0);
//   f.addPoint(10.0, 20.0);
//   double y = f.getYatX(2.5);               // 5
//   PLFunction::CertainPLFunction g = f * 3.0;  // (0, 0), (10, 60)
//
// The "plf" XML form holds, for each point in stored order, a "v1" element with the
// x text and a "v2" element with the y text. Numbers are written with six
// significant digits, so a function read back from its own XML keeps six digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "dubrix/xml/xml_document.hpp"

namespace PLFunction {

class CertainPLFunction {
 public:
  // CertainPLFunction: a function without points.
  CertainPLFunction() = default;

  // addPoint appends (x, y) after the stored points; an x already present is stored
  // again, nothing is replaced.
  void addPoint(double x, double y);

  // Count: the number of stored points.
  std::size_t Count() const noexcept { return points_.size(); }

  // getX / getY: x or y of the point at `index` in stored order. An index outside
  // 0 … Count() − 1 throws std::out_of_range.
  double getX(std::int32_t index) const;
  double getY(std::int32_t index) const;

  // getYatX: the value at x. At or left of the first point's x it is the first y, at
  // or right of the last point's x the last y, in between a bisection (below). A
  // one-point function is that point's y everywhere, NaN x included; a NaN x on a
  // longer function gives NaN. A function without points throws
  // std::invalid_argument.
  double getYatX(double x) const;

  // getYatX(x, n1, n2): bisection over the points n1 … n2. It narrows to the segment
  // whose left point is the last one with x not greater than the argument and
  // returns y1 + ((x − x1) × (y2 − y1)) / (x2 − x1), so an x outside the points'
  // range extrapolates along the segment reached. Where x2 − x1 overflows (points
  // near −1e308 and 1e308) or that value is not finite although the points and x
  // are, the same line is evaluated as (1 − t)·y1 + t·y2 with t the fraction of the
  // way from x1 to x2, kept within [y1, y2] between the points: finite points give a
  // finite value. Needs 0 <= n1 < n2 <= Count() − 1,
  // else std::out_of_range (an index outside the points) or std::invalid_argument
  // (n1 >= n2).
  double getYatX(double x, std::int32_t n1, std::int32_t n2) const;

  // toXml: a new document with the "plf" form; numbers carry six significant digits.
  Dubrix::Xml::XmlDocument toXml() const;

  // fromXml appends the points of the first "plf" element of `xd`, in document
  // order, after the points already held. A child out of place stops the reading
  // with the line "Required <v1> tag is missing" or "Required <v2> tag is missing"
  // on std::cout; the points read before it remain. A document without a "plf"
  // element throws Dubrix::Xml::XmlMissingNode; number text that does not convert
  // (an empty "v2" included) throws std::invalid_argument or std::out_of_range, the
  // points read before it remaining.
  void fromXml(const Dubrix::Xml::XmlDocument& xd);

 private:
  friend CertainPLFunction operator+(const CertainPLFunction& arg1, const CertainPLFunction& arg2);
  friend CertainPLFunction operator*(const CertainPLFunction& arg1, double arg2);

  // Interpolation within the points n1 … n2, n1 < n2 already checked.
  double Bisect(double x, std::size_t n1, std::size_t n2) const;

  std::vector<std::pair<double, double>> points_;  // (x, y) in stored order
};

// operator+: the sum, both operands constant beyond their ends. Its x values are the
// union of both operands' x values, ascending, each once; the y values are
// accumulated from the slope changes left to right, so their rounding follows that
// accumulation rather than a fresh evaluation. Where a span or a slope overflows
// although every point is finite (points near −1e308 and 1e308, or y values that far
// apart), every y is instead the sum of both operands' getYatX at its x. An operand
// without points, or whose x values do not ascend strictly, throws
// std::invalid_argument.
CertainPLFunction operator+(const CertainPLFunction& arg1, const CertainPLFunction& arg2);

// operator*: every y multiplied by arg2, the x values unchanged.
CertainPLFunction operator*(const CertainPLFunction& arg1, double arg2);

}  // namespace PLFunction
