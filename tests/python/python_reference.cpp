// The library's own answers for the Python tests: each line is a JSON object naming a
// case, its inputs and the result, every double written exactly ("%a"), so that the
// tests rebuild the inputs, ask the package, and compare the bits.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "dubrix/dubrix.hpp"

namespace {

using Numeric_PUD::RealPUD;

// Hexadecimal digits map directly onto the binary significand, so no rounding occurs. The quotes
// are needed because JSON has no hexadecimal number literals.
std::string Hex(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "\"%a\"", v);
  return buffer;
}

// Escapes only quotes and backslashes, so the text must contain no line breaks or other control
// characters.
std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char ch : text) {
    if (ch == '"' || ch == '\\') out += '\\';
    out += ch;
  }
  return out + "\"";
}

// Whole numbers go through Hex as well: a piece count of 40 appears as the string "0x1.4p+5" and
// must be turned back into an integer by the reader.
std::string List(const std::vector<double>& values) {
  std::string text = "[";
  for (std::size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + Hex(values[i]);
  return text + "]";
}

// Each piece becomes a triple of low, high and probability, in the stored order, so a comparison
// also notices reordered pieces.
std::string Pud(const RealPUD& x) {
  std::string text = "{\"unknown\":" + std::string(x.unknown ? "true" : "false") + ",\"pieces\":[";
  for (std::size_t i = 0; i < x.pieces.size(); ++i) {
    const auto& p = x.pieces[i];
    text += (i ? "," : "") + List({p.ri.getlowerBound(), p.ri.getupperBound(), p.prob});
  }
  return text + "]}";
}

// The fields argument is the inside of a JSON object without its braces. Neither argument is
// escaped here, so callers must pass text that is already valid JSON.
void Line(const std::string& name, const std::string& fields) {
  std::printf("{\"case\":\"%s\",%s}\n", name.c_str(), fields.c_str());
}

// Every inner list needs low, high and probability in that order; the indexing is unchecked, so a
// shorter list would be undefined behaviour.
RealPUD Make(const std::vector<std::vector<double>>& pieces) {
  std::vector<RealPUD::_PUD> v;
  for (const auto& p : pieces) v.push_back({Interval::RealInterval(p[0], p[1], false), p[2]});
  return RealPUD(v, false);
}

}  // namespace

int main() {
  // Two operands of several pieces, with awkward probabilities and a point mass.
  const RealPUD x = Make({{0.0, 1.0, 0.3}, {1.0, 2.5, 0.45}, {2.5, 2.5, 0.05}, {3.0, 4.0, 0.2}});
  // The first piece straddles 0, so products with y have pieces of both signs, and division uses z
  // instead.
  const RealPUD y = Make({{-1.0, 0.5, 0.6}, {0.5, 3.0, 0.4}});
  const RealPUD z = Make({{1.0, 2.0, 0.7}, {2.0, 5.0, 0.3}});  // away from 0, to divide by
  // Shared by most cases, including those such as negate that use only x.
  const std::string xy = "\"x\":" + Pud(x) + ",\"y\":" + Pud(y);
  const double c = -1.7;

  Line("add", xy + ",\"result\":" + Pud(x + y));
  Line("multiply", xy + ",\"result\":" + Pud(x * y));
  Line("negate", xy + ",\"result\":" + Pud(-x));
  Line("shift", xy + ",\"c\":" + Hex(c) + ",\"result\":" + Pud(x + c));
  Line("scale", xy + ",\"c\":" + Hex(c) + ",\"result\":" + Pud(x * c));
  Line("moments", xy + ",\"result\":" + List({RealPUD::Mean(x), RealPUD::Std_Dev(x)}));
  Line("discretize", xy + ",\"n\":7,\"result\":" + Pud(x.Discretize(7)));
  Line("prob_bound_interval",
       xy + ",\"low\":" + List({1.0, -0.5, 0.25}) + ",\"high\":" + List({1.5, 1.0, 2.0}) +
           ",\"prob\":" + Hex(0.9) + ",\"result\":" +
           Pud(RealPUD::prob_bound_interval({&x, &y}, {1.0, -0.5, 0.25}, {1.5, 1.0, 2.0}, 0.9, 2)));
  // The attribute quotes in this text are why it passes through Quote when printed. The operands
  // go in as XML text too, not as objects.
  const std::string tpud =
      "<tpud><piece prob=\"0.75\" low=\"0\" high=\"1\"><term index=\"0\" low_coef=\"1\" "
      "high_coef=\"1\"/><term index=\"1\" low_coef=\"2\" high_coef=\"2\"/></piece>"
      "<piece prob=\"0.25\" low=\"-1\" high=\"0\"/></tpud>";
  Line("template",
       xy + ",\"template\":" + Quote(tpud) + ",\"result\":" +
           Pud(RealPUD::fromTemplateString(tpud, {x.toXml().OuterXml(), y.toXml().OuterXml()}, 2)));

  // An integer distribution whose pieces share integers, and its normal form.
  Numeric_PUD::IntegerPUD n({{Interval::IntegerInterval(0, 3, false), 0.4},
                             {Interval::IntegerInterval(2, 5, false), 0.6}},
                            false);
  // The moments must be taken before Normalize, which changes n in place. The pieces [0, 3] and
  // [2, 5] share the integers 2 and 3.
  std::string integer = "\"moments\":" + List({Numeric_PUD::IntegerPUD::Mean(n),
                                               Numeric_PUD::IntegerPUD::Std_Dev(n)});
  n.Normalize();
  std::vector<double> ends, probs;
  // Flattens the pieces: piece i has its bounds at ends[2i] and ends[2i + 1] and its probability
  // at probs[i].
  for (const auto& p : n.pieces) {
    ends.push_back(p.ii.getlowerBound());
    ends.push_back(p.ii.getupperBound());
    probs.push_back(p.prob);
  }
  Line("integer_pud", integer + ",\"ends\":" + List(ends) + ",\"probs\":" + List(probs));

  PLFunction::CertainPLFunction f;
  f.addPoint(0.0, 1.0);
  f.addPoint(3.0, 2.2);
  f.addPoint(7.5, -0.3);
  // Covers the points themselves, places between them and both outsides of [0, 7.5]. The list is
  // reused for g below, whose keys are 0 and 10, so there 9.0 falls inside.
  const std::vector<double> ts = {-1.0, 0.0, 0.1, 1.0 / 3.0, 3.0, 5.2, 7.5, 9.0};
  std::vector<double> values;
  for (double t : ts) values.push_back(f.getYatX(t));
  // The xs and ys are typed again here and must stay in step with the addPoint calls above, or the
  // line would describe a different function from the one evaluated.
  Line("certain_function", "\"xs\":" + List({0.0, 3.0, 7.5}) + ",\"ys\":" + List({1.0, 2.2, -0.3}) +
                               ",\"t\":" + List(ts) + ",\"result\":" + List(values));

  PLFunction::yUncertainPLFunction g;
  // The line printed for g carries only t and the results, so a test has to build these same two
  // points itself. Their hulls are (1, 3) and (3, 7), their means 2 and 0.25 * 3.5 + 0.75 * 6 =
  // 5.375.
  g.addPoint(0.0, Make({{1.0, 2.0, 0.5}, {2.0, 3.0, 0.5}}));
  g.addPoint(10.0, Make({{3.0, 4.0, 0.25}, {5.0, 7.0, 0.75}}));
  std::vector<double> lows, highs, means;
  const PLFunction::CertainPLFunction mean = g.MeanPLF();
  for (double t : ts) {
    const Interval::RealInterval r = g.Apply(g, t);
    lows.push_back(r.getlowerBound());
    highs.push_back(r.getupperBound());
    means.push_back(mean.getYatX(t));
  }
  Line("y_uncertain_function", "\"t\":" + List(ts) + ",\"low\":" + List(lows) +
                                   ",\"high\":" + List(highs) + ",\"mean\":" + List(means));

  // Chosen around the shape of x: below and above its range, on the edge at 1, on the point mass
  // at 2.5, and at 2.75 in the gap before 3.
  const std::vector<double> qs = {-0.5, 0.0, 0.7, 1.0, 2.5, 2.75, 3.9, 5.0};
  // The cumulative probability of x jumps from 0.75 to 0.8 at its point mass, and 0.775 falls
  // inside that jump.
  const std::vector<double> ps = {0.0, 0.1, 0.5, 0.775, 0.9, 1.0};
  std::vector<double> cdf, exceedance, pdf, quantile, probability;
  for (double t : qs) {
    cdf.push_back(Numeric_PUD::Cdf(x, t));
    exceedance.push_back(Numeric_PUD::Exceedance(x, t));
    pdf.push_back(Numeric_PUD::Pdf(x, t));
    // The second argument stays at 0.5, so for the first two values of t the third argument is the
    // smaller one.
    probability.push_back(Numeric_PUD::Probability(x, 0.5, t));
  }
  for (double p : ps) quantile.push_back(Numeric_PUD::Quantile(x, p));
  const Interval::RealInterval support = Numeric_PUD::Support(x + y);
  Line("queries", xy + ",\"t\":" + List(qs) + ",\"p\":" + List(ps) + ",\"cdf\":" + List(cdf) +
                      ",\"exceedance\":" + List(exceedance) + ",\"pdf\":" + List(pdf) +
                      ",\"probability\":" + List(probability) + ",\"quantile\":" + List(quantile) +
                      ",\"total\":" + Hex(Numeric_PUD::TotalProbability(x + y)) +
                      ",\"support\":" + List({support.getlowerBound(), support.getupperBound()}) +
                      ",\"normalized\":" + Pud(Numeric_PUD::Normalized(x + y)) +
                      ",\"sample\":" + List(Numeric_PUD::Sample(x, 5, 42)) +
                      ",\"kolmogorov\":" + Hex(Numeric_PUD::KolmogorovDistance(x, y)));

  Line("uniform",
       "\"args\":" + List({-1.0, 2.0}) + ",\"result\":" + Pud(Numeric_PUD::Uniform(-1.0, 2.0)));
  // The literal 40 may stand in this braced list of doubles because a constant converts exactly;
  // an int variable would be rejected as narrowing.
  Line("normal", "\"args\":" + List({1.0, 2.0, 40}) +
                     ",\"result\":" + Pud(Numeric_PUD::Normal(1.0, 2.0, 40)));
  Line("lognormal", "\"args\":" + List({0.0, 0.5, 30}) +
                        ",\"result\":" + Pud(Numeric_PUD::LogNormal(0.0, 0.5, 30)));
  Line("exponential",
       "\"args\":" + List({2.0, 25}) + ",\"result\":" + Pud(Numeric_PUD::Exponential(2.0, 25)));
  Line("triangular", "\"args\":" + List({1.0, 2.0, 4.0, 20}) +
                         ",\"result\":" + Pud(Numeric_PUD::Triangular(1.0, 2.0, 4.0, 20)));
  Line("pert", "\"args\":" + List({2.0, 3.0, 7.0, 30}) +
                   ",\"result\":" + Pud(Numeric_PUD::Pert(2.0, 3.0, 7.0, 30)));
  Line("beta", "\"args\":" + List({2.0, 5.0, 0.0, 10.0, 30}) +
                   ",\"result\":" + Pud(Numeric_PUD::Beta(2.0, 5.0, 0.0, 10.0, 30)));
  // Unsorted and with 0.7 twice, so both ordering and ties affect the result.
  const std::vector<double> samples = {0.3, -1.2, 2.5, 0.7, 0.7, 1.9, -0.4, 3.3};
  Line("from_samples", "\"samples\":" + List(samples) +
                           ",\"pieces\":4,\"result\":" + Pud(Numeric_PUD::FromSamples(samples, 4)));
  // The value 2.0 is given for both 0.25 and 0.5, so a quarter of the probability falls on that
  // single number. The pairs passed are (p, x), while the line lists them separately.
  Line("from_percentiles",
       "\"p\":" + List({0.0, 0.25, 0.5, 1.0}) + ",\"x\":" + List({1.0, 2.0, 2.0, 5.0}) +
           ",\"result\":" +
           Pud(Numeric_PUD::FromPercentiles({{0.0, 1.0}, {0.25, 2.0}, {0.5, 2.0}, {1.0, 5.0}})));

  Numeric_PUD::Precision fine;
  fine.pieces = 30;
  fine.segment_probability = 0.005;
  fine.reduction = Numeric_PUD::Reduction::Conserve;
  // Spells out the settings of fine by hand; a change to one must be made in the other, or the
  // tests would ask for a different precision.
  const std::string keywords =
      ",\"pieces\":30,\"segment_probability\":" + Hex(0.005) + ",\"conserve\":true";
  Line("subtract", xy + ",\"result\":" + Pud(x - y));
  // The divisor z is printed under the key "y", so a reader can treat both operands as in the
  // other cases.
  Line("divide", "\"x\":" + Pud(x) + ",\"y\":" + Pud(z) + ",\"result\":" + Pud(x / z));
  Line("shift_left", xy + ",\"c\":" + Hex(c) + ",\"result\":" + Pud(c + x));
  Line("scale_left", xy + ",\"c\":" + Hex(c) + ",\"result\":" + Pud(c * x));
  Line("subtract_number", xy + ",\"c\":" + Hex(c) + ",\"result\":" + Pud(x - c));
  Line("divide_number", xy + ",\"c\":" + Hex(c) + ",\"result\":" + Pud(x / c));
  Line("add_fine", xy + keywords + ",\"result\":" + Pud(Numeric_PUD::Add(x, y, fine)));
  Line("multiply_fine", xy + keywords + ",\"result\":" + Pud(Numeric_PUD::Multiply(x, y, fine)));
  Line("subtract_fine", xy + keywords + ",\"result\":" + Pud(Numeric_PUD::Subtract(x, y, fine)));
  Line("divide_fine", "\"x\":" + Pud(x) + ",\"y\":" + Pud(z) + keywords +
                          ",\"result\":" + Pud(Numeric_PUD::Divide(x, z, fine)));
  Line("maximum", xy + ",\"result\":" + Pud(Numeric_PUD::Max(x, y)));
  // The library's preset, whatever its values are: the package must pass them unchanged.
  Line("add_preset_fine",
       xy + ",\"result\":" + Pud(Numeric_PUD::Add(x, y, Numeric_PUD::Precision::Fine())));
  Line("minimum_fine", xy + keywords + ",\"result\":" + Pud(Numeric_PUD::Min(x, y, fine)));
  // The input recorded here is the product x * y at default precision, and only the reduction uses
  // fine.
  Line("reduce_fine",
       "\"x\":" + Pud(x * y) + keywords + ",\"result\":" + Pud(Numeric_PUD::Reduce(x * y, fine)));
  // A function cannot be written into the line, so the test must supply the same square. On the
  // range of z, 1 to 5, it is increasing.
  Line("map_square", "\"x\":" + Pud(z) +
                         ",\"result\":" + Pud(Numeric_PUD::Map(z, [](double t) { return t * t; })));
  return 0;
}
