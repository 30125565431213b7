#include "dubrix/plfunction/certain_pl_function.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <string>

#include "detail/checks.hpp"
#include "detail/interpolation.hpp"
#include "dubrix/xml/convert.hpp"
#include "dubrix/xml/number_text.hpp"
#include "plfunction/internal/plf_form.hpp"

namespace PLFunction {
namespace {

// An operand of `+` must have points and strictly ascending x: equal neighbours
// would divide by zero and spread infinite or NaN slopes through the sum.
void RequireAscending(const std::vector<std::pair<double, double>>& points, const char* which) {
  constexpr const char* kOperation = "CertainPLFunction::operator+";
  if (points.empty()) {
    Dubrix::detail::ThrowInvalidArgument(kOperation, std::string(which) + " operand has no points");
  }
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    if (!(points[i].first < points[i + 1].first)) {
      Dubrix::detail::ThrowInvalidArgument(
          kOperation, std::string(which) + " operand's x values do not ascend strictly: x " +
                          Dubrix::Xml::FormatDouble(points[i + 1].first) + " at index " +
                          std::to_string(i + 1) + " follows x " +
                          Dubrix::Xml::FormatDouble(points[i].first));
    }
  }
}

// Adds each operand's slope changes to the map: the slope rises from 0 at its first
// point and returns to 0 at its last, so the operand is constant beyond its ends.
// Returns false when a span or a slope overflows, where the slopes cannot carry the
// function.
bool AddSlopeChanges(const std::vector<std::pair<double, double>>& points,
                     std::map<double, double>& changes) {
  bool finite = true;
  double previous = 0.0;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const double span = points[i + 1].first - points[i].first;
    const double slope = (points[i + 1].second - points[i].second) / span;
    finite = finite && std::isfinite(span) && std::isfinite(slope);
    changes[points[i].first] += slope - previous;
    previous = slope;
  }
  changes[points.back().first] += -previous;
  return finite;
}

bool AllFinite(const std::vector<std::pair<double, double>>& points) {
  return std::all_of(points.begin(), points.end(), [](const std::pair<double, double>& p) {
    return std::isfinite(p.first) && std::isfinite(p.second);
  });
}

}  // namespace

void CertainPLFunction::addPoint(double x, double y) { points_.emplace_back(x, y); }

double CertainPLFunction::getX(std::int32_t index) const {
  Dubrix::detail::CheckIndex("CertainPLFunction::getX", index, points_.size());
  return points_[static_cast<std::size_t>(index)].first;
}

double CertainPLFunction::getY(std::int32_t index) const {
  Dubrix::detail::CheckIndex("CertainPLFunction::getY", index, points_.size());
  return points_[static_cast<std::size_t>(index)].second;
}

double CertainPLFunction::getYatX(double x) const {
  if (points_.empty()) {
    Dubrix::detail::ThrowInvalidArgument(
        "CertainPLFunction::getYatX",
        "the function has no points (x " + Dubrix::Xml::FormatDouble(x) + ")");
  }
  const std::size_t last = points_.size() - 1;
  if (x <= points_[0].first) return points_[0].second;
  if (x >= points_[last].first) return points_[last].second;
  // Only a NaN x passes both end tests of a one-point function; the function is
  // constant, and a bisection over a single point would never end.
  if (last == 0) return points_[0].second;
  return Bisect(x, 0, last);
}

double CertainPLFunction::getYatX(double x, std::int32_t n1, std::int32_t n2) const {
  constexpr const char* kOperation = "CertainPLFunction::getYatX";
  Dubrix::detail::CheckIndex(kOperation, n1, points_.size());
  Dubrix::detail::CheckIndex(kOperation, n2, points_.size());
  if (n1 >= n2) {
    Dubrix::detail::ThrowInvalidArgument(
        kOperation, "n1 " + std::to_string(n1) + " is not less than n2 " + std::to_string(n2));
  }
  return Bisect(x, static_cast<std::size_t>(n1), static_cast<std::size_t>(n2));
}

double CertainPLFunction::Bisect(double x, std::size_t n1, std::size_t n2) const {
  // The halving of the recursive description, as a loop: mid always lies strictly
  // between n1 and n2, so n1 < n2 holds until they are neighbours.
  while (n2 != n1 + 1) {
    const std::size_t mid = n1 + (n2 - n1) / 2;
    if (x < points_[mid].first) {
      n2 = mid;
    } else {
      n1 = mid;
    }
  }
  const auto [x1, y1] = points_[n1];
  const auto [x2, y2] = points_[n2];
  return Dubrix::detail::Interpolate(x, x1, y1, x2, y2);
}

CertainPLFunction operator+(const CertainPLFunction& arg1, const CertainPLFunction& arg2) {
  RequireAscending(arg1.points_, "the first");
  RequireAscending(arg2.points_, "the second");

  std::map<double, double> changes;
  bool finite = AddSlopeChanges(arg1.points_, changes);
  finite = AddSlopeChanges(arg2.points_, changes) && finite;

  CertainPLFunction result;
  result.points_.reserve(changes.size());
  auto it = changes.begin();
  double y = arg1.points_[0].second + arg2.points_[0].second;
  double slope = 0.0;
  result.addPoint(it->first, y);
  for (auto previous = it++; it != changes.end(); previous = it++) {
    slope = slope + previous->second;
    const double span = it->first - previous->first;
    y = y + slope * span;
    finite = finite && std::isfinite(span) && std::isfinite(y);
    result.addPoint(it->first, y);
  }
  // Spans beyond the largest double (points near −1e308 and 1e308) have no slope that
  // carries the function across them: there every y is the sum of both operands
  // evaluated at its x, which the accumulation above equals wherever it is finite.
  if (!finite && AllFinite(arg1.points_) && AllFinite(arg2.points_)) {
    for (auto& [x, sum] : result.points_) sum = arg1.getYatX(x) + arg2.getYatX(x);
  }
  return result;
}

CertainPLFunction operator*(const CertainPLFunction& arg1, double arg2) {
  CertainPLFunction result;
  result.points_.reserve(arg1.points_.size());
  for (const auto& [x, y] : arg1.points_) result.addPoint(x, arg2 * y);
  return result;
}

Dubrix::Xml::XmlDocument CertainPLFunction::toXml() const {
  return internal::WritePlf(
      points_, [](Dubrix::Xml::XmlDocument& doc, Dubrix::Xml::XmlElement& v2, double y) {
        v2.AppendChild(doc.CreateTextNode(Dubrix::Xml::FormatDouble(y)));
      });
}

void CertainPLFunction::fromXml(const Dubrix::Xml::XmlDocument& xd) {
  internal::ReadPlf(xd, "CertainPLFunction::fromXml",
                    [this](double x, const Dubrix::Xml::XmlNode& v2) {
                      addPoint(x, Dubrix::Xml::Convert::ToDouble(v2.InnerText()));
                    });
}

}  // namespace PLFunction
