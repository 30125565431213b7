// Bad input at every text entry point of the library: the facade text constructors,
// the fromXml readers, the template evaluator and the number conversions. Each case
// must end in the documented exception, with a message that names what was wrong,
// and must leave the object it was read into exactly as it was.
//
// The unit tests check each reader's own errors in detail; this table holds the
// cross-cutting view: the same malformed texts and the same bad numbers at every
// entry point and in every number slot.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "dubrix/distribution/integer_pud.hpp"
#include "dubrix/distribution/real_pud.hpp"
#include "dubrix/facade/certain_pl_function_w.hpp"
#include "dubrix/facade/integer_pud_w.hpp"
#include "dubrix/facade/real_interval_w.hpp"
#include "dubrix/facade/real_pud_w.hpp"
#include "dubrix/facade/y_uncertain_pl_function_w.hpp"
#include "dubrix/interval/integer_interval.hpp"
#include "dubrix/plfunction/certain_pl_function.hpp"
#include "dubrix/plfunction/y_uncertain_pl_function.hpp"
#include "dubrix/xml/convert.hpp"
#include "dubrix/xml/number_text.hpp"
#include "dubrix/xml/xml_document.hpp"
#include "support/expect.hpp"

namespace {

using Dubrix::Xml::XmlDocument;
using Dubrix::Xml::XmlException;
using Dubrix::Xml::XmlMissingNode;
using dubrix_test::Parse;

enum class Error { kMalformed, kMissing, kInvalid, kRange };

const char* Name(Error e) {
  switch (e) {
    case Error::kMalformed:
      return "XmlException";
    case Error::kMissing:
      return "XmlMissingNode";
    case Error::kInvalid:
      return "std::invalid_argument";
    case Error::kRange:
      return "std::out_of_range";
  }
  return "?";
}

// `call` must throw `want` with `fragment` in its message. A malformed document is
// named by the offset at which the parser gave up, which must lie within the text.
testing::AssertionResult Throws(const std::function<void()>& call, Error want,
                                const std::string& fragment, std::size_t text_size) {
  Error got;
  std::string message;
  try {
    call();
    return testing::AssertionFailure() << "no exception, expected " << Name(want);
  } catch (const XmlException& e) {
    got = Error::kMalformed;
    message = e.what();
    const std::string offset = "at offset " + std::to_string(e.Offset());
    if (e.Offset() < 0 || static_cast<std::size_t>(e.Offset()) > text_size ||
        message.find(offset) == std::string::npos) {
      return testing::AssertionFailure()
             << "the offset is not named or not in the text: " << message;
    }
  } catch (const XmlMissingNode& e) {
    got = Error::kMissing;
    message = e.what();
  } catch (const std::out_of_range& e) {
    got = Error::kRange;
    message = e.what();
  } catch (const std::invalid_argument& e) {
    got = Error::kInvalid;
    message = e.what();
  } catch (const std::exception& e) {
    return testing::AssertionFailure() << "unexpected exception: " << e.what();
  }
  if (got != want) {
    return testing::AssertionFailure()
           << Name(got) << " instead of " << Name(want) << ": " << message;
  }
  if (message.rfind("Dubrix: ", 0) != 0 || message.find(fragment) == std::string::npos) {
    return testing::AssertionFailure()
           << "the message does not name " << fragment << ": " << message;
  }
  return testing::AssertionSuccess();
}

// One entry point: `read` hands it a text, `state` shows everything observable of
// the object it reads into, so that "unchanged" can be checked after a failure.
struct EntryPoint {
  std::string name;
  std::function<void(const std::string&)> read;
  std::function<std::string()> state;
};

const std::string kThree = R"(<pud><piece prob="1" low="3" high="3"/></pud>)";
const std::string kOneTerm =
    R"(<tpud><p prob="1" low="0" high="1"><t index="0" low_coef="1" high_coef="1"/></p></tpud>)";

// The entry points, in the order Targets::Readers() lists them.
enum Entry : std::size_t {
  kRealPud,
  kIntegerPud,
  kIntegerInterval,
  kRealIntervalW,
  kCertain,
  kYUncertain,
  kRealPudW,
  kIntegerPudW,
  kCertainW,
  kYUncertainW,
  kTemplate,
  kTemplateInput,
};

// The objects every entry point reads into, each holding a value of its own that a
// failed read must not disturb.
struct Targets {
  Numeric_PUD::RealPUD real_pud{{{Interval::RealInterval(7, 8, false), 1.0}}, false};
  Numeric_PUD::IntegerPUD integer_pud{{{Interval::IntegerInterval(7, 8, false), 1.0}}, false};
  Interval::IntegerInterval integer_interval{7, 8, true};
  IntervalW::RealIntervalW real_interval_w{7, 8, true};
  PLFunction::CertainPLFunction certain;
  PLFunction::yUncertainPLFunction y_uncertain;
  Numeric_PUDW::RealPUDW real_pud_w{7.0};
  Numeric_PUDW::IntegerPUDW integer_pud_w{R"(<pud><piece prob="1" low="7" high="8"/></pud>)"};
  PLFunctionW::CertainPLFunctionW certain_w{"<plf><v1>7</v1><v2>8</v2></plf>"};
  PLFunctionW::yUncertainPLFunctionW y_uncertain_w{"<plf><v1>7</v1><v2>8</v2></plf>"};
  Numeric_PUD::RealPUD from_template{7.0};

  Targets() {
    certain.addPoint(7, 8);
    y_uncertain.addPoint(7, Numeric_PUD::RealPUD(8.0));
  }

  // The facades are replaced only by a complete new facade, so a failing text
  // constructor must leave the previous one in place.
  std::vector<EntryPoint> Readers() {
    auto pud_state = [](const Numeric_PUD::RealPUD& p) {
      return p.toXml().OuterXml() + (p.unknown ? " unknown" : " known");
    };
    return {
        {"RealPUD::fromXml", [this](const std::string& s) { real_pud.fromXml(Parse(s)); },
         [this, pud_state] { return pud_state(real_pud); }},
        {"IntegerPUD::fromXml", [this](const std::string& s) { integer_pud.fromXml(Parse(s)); },
         [this] {
           return integer_pud.toXml().OuterXml() + (integer_pud.unknown ? " unknown" : " known");
         }},
        {"IntegerInterval::fromXml",
         [this](const std::string& s) { integer_interval.fromXml(Parse(s)); },
         [this] {
           return integer_interval.toXml().OuterXml() +
                  (integer_interval.isIntervalUnknown() ? " unknown" : " known");
         }},
        {"RealIntervalW::fromXml",
         [this](const std::string& s) { real_interval_w.fromXml(Parse(s)); },
         [this] {
           return real_interval_w.toXml().OuterXml() +
                  (real_interval_w.isIntervalUnknown() ? " unknown" : " known");
         }},
        {"CertainPLFunction::fromXml", [this](const std::string& s) { certain.fromXml(Parse(s)); },
         [this] { return certain.toXml().OuterXml(); }},
        {"yUncertainPLFunction::fromXml",
         [this](const std::string& s) { y_uncertain.fromXml(Parse(s)); },
         [this] { return y_uncertain.toXml().OuterXml(); }},
        {"RealPUDW(text)", [this](const std::string& s) { real_pud_w = Numeric_PUDW::RealPUDW(s); },
         [this] { return real_pud_w.toXml().OuterXml() + std::to_string(real_pud_w.Mean()); }},
        {"IntegerPUDW(text)",
         [this](const std::string& s) { integer_pud_w = Numeric_PUDW::IntegerPUDW(s); },
         [this] { return integer_pud_w.toXml().OuterXml(); }},
        {"CertainPLFunctionW(text)",
         [this](const std::string& s) { certain_w = PLFunctionW::CertainPLFunctionW(s); },
         [this] { return certain_w.toXml().OuterXml(); }},
        {"yUncertainPLFunctionW(text)",
         [this](const std::string& s) { y_uncertain_w = PLFunctionW::yUncertainPLFunctionW(s); },
         [this] { return y_uncertain_w.toXml().OuterXml(); }},
        {"fromTemplateString(template)",
         [this](const std::string& s) {
           from_template = Numeric_PUD::RealPUD::fromTemplateString(s, {kThree}, 1);
         },
         [this, pud_state] { return pud_state(from_template); }},
        {"fromTemplateString(input)",
         [this](const std::string& s) {
           from_template = Numeric_PUD::RealPUD::fromTemplateString(kOneTerm, {s}, 1);
         },
         [this, pud_state] { return pud_state(from_template); }},
    };
  }
};

TEST(BadInput, MalformedTextIsRefusedByEveryEntryPoint) {
  const std::string kMalformed[] = {
      "",
      "   ",
      "pud",
      "<pud>",
      "<pud><piece prob=\"1\" low=\"0\" high=\"1\"></pud>",
      "<pud/><pud/>",
      "<pud/>trailing",
      "<pud><piece prob=\"1\" low=\"0\" high=\"1/></pud>",
      "<?xml version=\"1.0\"?>",
      std::string("<pud>\0</pud>", 12),
      "<plf><v1>0</v1><v2>1</v2>",
  };
  Targets targets;
  for (const EntryPoint& entry : targets.Readers()) {
    const std::string before = entry.state();
    for (const std::string& text : kMalformed) {
      EXPECT_TRUE(Throws([&] { entry.read(text); }, Error::kMalformed, "XML", text.size()))
          << entry.name << " on \"" << text << "\"";
      EXPECT_EQ(entry.state(), before) << entry.name << " on \"" << text << "\"";
    }
  }
}

// Number text that every conversion refuses, whatever the target type.
struct BadNumber {
  const char* text;
  Error error;
};
const BadNumber kNotANumber[] = {
    {"", Error::kInvalid},          {"abc", Error::kInvalid},      {"1,5", Error::kInvalid},
    {"0x10", Error::kInvalid},      {"1e", Error::kInvalid},       {"--1", Error::kInvalid},
    {"1 2", Error::kInvalid},       {"+", Error::kInvalid},        {".", Error::kInvalid},
    {"nan", Error::kInvalid},       {"NaN", Error::kInvalid},      {"inf", Error::kInvalid},
    {"-Infinity", Error::kInvalid}, {"1e+9999x", Error::kInvalid},
};
enum class Slot { kDouble, kInt32, kInt16 };
std::vector<BadNumber> BadFor(Slot slot) {
  std::vector<BadNumber> bad(std::begin(kNotANumber), std::end(kNotANumber));
  switch (slot) {
    case Slot::kDouble:
      bad.insert(bad.end(), {{"1e400", Error::kRange}, {"-1e309", Error::kRange}});
      break;
    case Slot::kInt32:
      bad.insert(bad.end(), {{"2.5", Error::kInvalid},
                             {"1e3", Error::kInvalid},
                             {"2147483648", Error::kRange},
                             {"-2147483649", Error::kRange},
                             {"99999999999999999999999", Error::kRange}});
      break;
    case Slot::kInt16:
      bad.insert(bad.end(), {{"2.5", Error::kInvalid},
                             {"32768", Error::kRange},
                             {"-32769", Error::kRange},
                             {"2147483648", Error::kRange}});
      break;
  }
  return bad;
}

TEST(BadInput, EveryNumberSlotRefusesBadNumbersNamingTheText) {
  // A valid document per entry point, "@" marking the number slot. The interval
  // readers are tried on their first bound only: they store "lower" before reading
  // "upper", so a bad upper bound leaves the new lower one in place by design.
  struct Case {
    Entry entry;
    std::string document;
    Slot slot;
  };
  const std::string pud_slots[] = {
      R"(<pud><piece prob="@" low="0" high="1"/></pud>)",
      R"(<pud><piece prob="1" low="@" high="1"/></pud>)",
      R"(<pud><piece prob="1" low="0" high="@"/></pud>)",
  };
  const std::string y_slots[] = {
      "<plf><v1>@</v1><v2>1</v2></plf>",
      "<plf><v1>0</v1><v2>@</v2></plf>",
      R"(<plf><v1>0</v1><v2><pud><piece prob="@" low="0" high="1"/></pud></v2></plf>)",
      R"(<plf><v1>0</v1><v2><pud><piece prob="1" low="@" high="1"/></pud></v2></plf>)",
      R"(<plf><v1>0</v1><v2><pud><piece prob="1" low="0" high="@"/></pud></v2></plf>)",
  };
  std::vector<Case> cases;
  for (Entry entry : {kRealPud, kRealPudW, kTemplateInput}) {
    for (const std::string& d : pud_slots) cases.push_back({entry, d, Slot::kDouble});
  }
  for (Entry entry : {kIntegerPud, kIntegerPudW}) {
    cases.push_back({entry, pud_slots[0], Slot::kDouble});
    cases.push_back({entry, pud_slots[1], Slot::kInt32});
    cases.push_back({entry, pud_slots[2], Slot::kInt32});
  }
  cases.push_back(
      {kIntegerInterval, R"(<interval><bound lower="@" upper="1"/></interval>)", Slot::kInt32});
  cases.push_back(
      {kRealIntervalW, R"(<interval><bound lower="@" upper="1"/></interval>)", Slot::kDouble});
  for (Entry entry : {kCertain, kCertainW}) {
    cases.push_back({entry, y_slots[0], Slot::kDouble});
    cases.push_back({entry, y_slots[1], Slot::kDouble});
  }
  for (Entry entry : {kYUncertain, kYUncertainW}) {
    for (const std::string& d : y_slots) cases.push_back({entry, d, Slot::kDouble});
  }
  const std::string template_slots[] = {
      R"(<tpud><p prob="@" low="0" high="1"/></tpud>)",
      R"(<tpud><p prob="1" low="@" high="1"/></tpud>)",
      R"(<tpud><p prob="1" low="0" high="@"/></tpud>)",
      R"(<tpud><p prob="1" low="0" high="1"><t index="0" low_coef="@" high_coef="1"/></p></tpud>)",
      R"(<tpud><p prob="1" low="0" high="1"><t index="0" low_coef="1" high_coef="@"/></p></tpud>)",
  };
  for (const std::string& d : template_slots) cases.push_back({kTemplate, d, Slot::kDouble});
  cases.push_back(
      {kTemplate,
       R"(<tpud><p prob="1" low="0" high="1"><t index="@" low_coef="1" high_coef="1"/></p></tpud>)",
       Slot::kInt16});

  Targets targets;
  const std::vector<EntryPoint> readers = targets.Readers();
  for (const Case& c : cases) {
    const EntryPoint& entry = readers.at(c.entry);
    const std::string before = entry.state();
    for (const BadNumber& bad : BadFor(c.slot)) {
      std::string text = c.document;
      text.replace(text.find('@'), 1, bad.text);
      const std::string named = "\"" + std::string(bad.text) + "\"";
      EXPECT_TRUE(Throws([&] { entry.read(text); }, bad.error, named, text.size()))
          << entry.name << " on " << text;
      EXPECT_EQ(entry.state(), before) << entry.name << " on " << text;
    }
  }
}

// A value that fails after others were read: the pud readers keep nothing of the read,
// the interval readers keep the new lower bound, the plf readers the points before.
TEST(BadInput, AFailedReadKeepsWhatItsFormPromises) {
  const std::string kBadUpper = R"(<interval><bound lower="1" upper="x"/></interval>)";
  const std::string kBadSecondPoint = "<plf><v1>1</v1><v2>2</v2><v1>3</v1><v2>x</v2></plf>";
  const std::string kBadSecondPiece =
      R"(<pud><piece prob="0.5" low="1" high="2"/><piece prob="0.5" low="3" high="x"/></pud>)";
  const std::string kPoint8 = R"(<pud><piece prob="1" low="8" high="8"/></pud>)";
  const std::string kPoint2 = R"(<pud><piece prob="1" low="2" high="2"/></pud>)";
  const struct {
    Entry entry;
    std::string text;
    std::string kept;  // the state after the failed read; empty: as before
  } cases[] = {
      {kRealPud, kBadSecondPiece, ""},
      {kIntegerPud, kBadSecondPiece, ""},
      {kIntegerInterval, kBadUpper, R"(<interval><bound lower="1" upper="8"/></interval> unknown)"},
      {kRealIntervalW, kBadUpper, R"(<interval><bound lower="1" upper="8"/></interval> unknown)"},
      {kCertain, kBadSecondPoint, "<plf><v1>7</v1><v2>8</v2><v1>1</v1><v2>2</v2></plf>"},
      {kYUncertain, kBadSecondPoint,
       "<plf><v1>1</v1><v2>" + kPoint2 + "</v2><v1>7</v1><v2>" + kPoint8 + "</v2></plf>"},
  };
  for (const auto& c : cases) {
    Targets targets;
    const EntryPoint entry = targets.Readers().at(c.entry);
    const std::string before = entry.state();
    EXPECT_TRUE(Throws([&] { entry.read(c.text); }, Error::kInvalid, "\"x\"", 0)) << entry.name;
    EXPECT_EQ(entry.state(), c.kept.empty() ? before : c.kept) << entry.name;
  }
}

TEST(BadInput, MissingElementsAndAttributesAreNamed) {
  struct Case {
    Entry entry;
    std::string text;
    Error error;
    std::string named;
  };
  const std::string no_low = R"(<pud><piece prob="1" high="1"/></pud>)";
  const std::string no_prob = R"(<pud><piece low="0" high="1"/></pud>)";
  const Case cases[] = {
      {kRealPud, "<other/>", Error::kMissing, "\"pud\""},
      {kRealPud, no_low, Error::kMissing, "\"low\""},
      {kRealPud, "<pud>text</pud>", Error::kMissing, "\"low\""},
      {kIntegerPud, "<other/>", Error::kMissing, "\"pud\""},
      {kIntegerPud, R"(<pud><piece prob="1" low="0"/></pud>)", Error::kMissing, "\"high\""},
      {kIntegerInterval, "<interval/>", Error::kMissing, "first child"},
      {kRealIntervalW, R"(<interval><bound upper="2"/></interval>)", Error::kMissing, "\"lower\""},
      {kCertain, "<other/>", Error::kMissing, "\"plf\""},
      {kYUncertain, "<other/>", Error::kMissing, "\"plf\""},
      {kYUncertain, R"(<plf><v1>0</v1><v2><pud><piece low="0" high="1"/></pud></v2></plf>)",
       Error::kMissing, "\"prob\""},
      {kRealPudW, "<other/>", Error::kMissing, "\"pud\""},
      {kRealPudW, no_prob, Error::kMissing, "\"prob\""},
      {kIntegerPudW, no_low, Error::kMissing, "\"low\""},
      {kCertainW, "<other/>", Error::kMissing, "\"plf\""},
      {kYUncertainW, R"(<plf><v1>0</v1><v2><pud><piece prob="1" low="0"/></pud></v2></plf>)",
       Error::kMissing, "\"high\""},
      {kTemplate, "<other/>", Error::kMissing, "\"tpud\""},
      {kTemplate, R"(<tpud><p low="0" high="1"/></tpud>)", Error::kMissing, "\"prob\""},
      {kTemplate,
       R"(<tpud><p prob="1" low="0" high="1"><t low_coef="1" high_coef="1"/></p></tpud>)",
       Error::kMissing, "\"index\""},
      {kTemplate, R"(<tpud><p prob="1" low="0" high="1">text</p></tpud>)", Error::kMissing,
       "\"index\""},
      {kTemplateInput, "<other/>", Error::kMissing, "\"pud\""},
      {kTemplateInput, no_prob, Error::kMissing, "\"prob\""},
  };
  Targets targets;
  const std::vector<EntryPoint> readers = targets.Readers();
  for (const Case& c : cases) {
    const EntryPoint& entry = readers.at(c.entry);
    const std::string before = entry.state();
    EXPECT_TRUE(Throws([&] { entry.read(c.text); }, c.error, c.named, c.text.size()))
        << entry.name << " on " << c.text;
    EXPECT_EQ(entry.state(), before) << entry.name << " on " << c.text;
  }
}

// Values the text form holds but the operations cannot use: counts beyond what can be
// represented or what was given, and pieces that run backwards.
TEST(BadInput, HugeCountsAndInvertedPiecesAreRefused) {
  Targets targets;
  const std::vector<EntryPoint> readers = targets.Readers();
  const EntryPoint& input = readers.at(kTemplateInput);
  struct Case {
    std::string text;
    Error error;
    std::string named;
  };
  const Case cases[] = {
      // prob / 0.01 sub-pieces do not fit a 32-bit count.
      {R"(<pud><piece prob="1e+300" low="0" high="1"/><piece prob="1" low="1" high="2"/></pud>)",
       Error::kInvalid, "1e+300"},
      // An inverted piece would otherwise land as a point at 0.5; the reader refuses it.
      {R"(<pud><piece prob="0.5" low="5" high="1"/><piece prob="0.5" low="0" high="1"/></pud>)",
       Error::kInvalid, "piece 0 has low 5 > high 1"},
      // Nothing to combine.
      {"<pud/>", Error::kRange, "input 0 has no segments"},
  };
  const std::string before = input.state();
  for (const Case& c : cases) {
    EXPECT_TRUE(Throws([&] { input.read(c.text); }, c.error, c.named, c.text.size())) << c.text;
    EXPECT_EQ(input.state(), before) << c.text;
  }

  // A count beyond the documents given.
  EXPECT_TRUE(
      Throws([] { Numeric_PUD::RealPUD::fromTemplateString(kOneTerm, {kThree}, 2147483647); },
             Error::kInvalid, "count 2147483647", 0));

  // Bounds beyond the largest double, on the way through a sum: refused, not NaN.
  const Numeric_PUDW::RealPUDW wide(
      R"(<pud><piece prob="1" low="-1.7e+308" high="1.7e+308"/></pud>)");
  const std::string wide_before = wide.toXml().OuterXml();
  EXPECT_TRUE(Throws([&] { (void)(wide + wide); }, Error::kInvalid, "infinite bound", 0));
  EXPECT_EQ(wide.toXml().OuterXml(), wide_before);

  // An inverted integer piece has no integers to spread over: no facade is made of it.
  EXPECT_TRUE(
      Throws([] { Numeric_PUDW::IntegerPUDW(R"(<pud><piece prob="1" low="5" high="1"/></pud>)"); },
             Error::kInvalid, "piece 0 has low 5 > high 1", 0));
}

// Every reader of the "pud" form refuses a piece with a negative probability or with
// low > high, naming the piece and the value, and leaves its target as it was; the
// y-uncertain readers meet the form inside a "v2". A probability above 1 is a weight
// and is read.
TEST(BadInput, PudReadersRefuseNonsensePieces) {
  const std::string kWeights = R"(<pud><piece prob="1.5" low="0" high="1"/></pud>)";
  const struct {
    std::string pud;
    std::string named;
  } bad[] = {
      // Adds up to 1, so the validity test alone would pass it.
      {R"(<pud><piece prob="1.5" low="0" high="1"/><piece prob="-0.5" low="2" high="3"/></pud>)",
       "piece 1 has prob -0.5"},
      {R"(<pud><piece prob="1" low="3" high="2"/></pud>)", "piece 0 has low 3 > high 2"},
  };
  for (const Entry reader : {kRealPud, kIntegerPud, kRealPudW, kIntegerPudW, kTemplateInput,
                             kYUncertain, kYUncertainW}) {
    Targets targets;
    const EntryPoint entry = targets.Readers().at(reader);
    const bool in_plf = reader == kYUncertain || reader == kYUncertainW;
    const auto text = [in_plf](const std::string& pud) {
      return in_plf ? "<plf><v1>1</v1><v2>" + pud + "</v2></plf>" : pud;
    };
    const std::string before = entry.state();
    for (const auto& c : bad) {
      EXPECT_TRUE(Throws([&] { entry.read(text(c.pud)); }, Error::kInvalid, c.named, 0))
          << entry.name;
      EXPECT_EQ(entry.state(), before) << entry.name;
    }
    if (!in_plf) {
      entry.read(kWeights);
      EXPECT_NE(entry.state(), before) << entry.name;
    }
  }
}

TEST(BadInput, ConversionsNameTheirTextAndKeepLongTextShort) {
  using Dubrix::Xml::Convert::ToDouble;
  using Dubrix::Xml::Convert::ToInt16;
  using Dubrix::Xml::Convert::ToInt32;
  const struct {
    Slot slot;
    std::function<void(const std::string&)> convert;
  } conversions[] = {
      {Slot::kDouble, [](const std::string& s) { (void)ToDouble(s); }},
      {Slot::kInt32, [](const std::string& s) { (void)ToInt32(s); }},
      {Slot::kInt16, [](const std::string& s) { (void)ToInt16(s); }},
  };
  for (const auto& c : conversions) {
    for (const BadNumber& bad : BadFor(c.slot)) {
      const std::string text = bad.text;
      EXPECT_TRUE(Throws([&] { c.convert(text); }, bad.error, "\"" + text + "\"", 0)) << text;
    }
    // A megabyte of digits is refused without reading it whole into the message, and
    // control characters are not copied into it.
    const std::string digits(1 << 20, '7');
    EXPECT_TRUE(Throws([&] { c.convert(digits); }, Error::kRange, "777...\"", 0));
    EXPECT_TRUE(Throws([&] { c.convert("1\n\x01"); }, Error::kInvalid, "\"1??\"", 0));
  }
}

}  // namespace
