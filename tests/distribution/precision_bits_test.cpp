// The results of the combining operations, bit for bit, as they were before the
// pipeline took a chosen precision: the sum, the product, a template and the
// probability-bounded interval over a table of varied operands. Each row holds the
// result's pieces as hexadecimal floats ("lower upper prob;" per piece).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dubrix/distribution/precision.hpp"
#include "dubrix/distribution/real_pud.hpp"
#include "support/rows.hpp"

namespace {

using dubrix_test::Make;
using Interval::RealInterval;
using Numeric_PUD::RealPUD;

// Up to 20 pieces in full; a longer result as its piece count and a 64-bit FNV-1a
// hash of the text it would have.
std::string HexPieces(const RealPUD& r) {
  // The flag goes into the text first, so a result marked unknown can't compare equal to one with
  // the same pieces that isn't. An unmarked result with no pieces gives an empty text.
  std::string text = r.unknown ? "unknown;" : "";
  // Ninety-six bytes hold one piece. The longest usual form of a double in this format, such as
  // -0x1.fffffffffffffp+1023, has 24 characters, so three of them with two spaces, the semicolon
  // and the terminating zero need 76. The hash line below reuses the buffer and needs at most 50.
  char buffer[96];
  for (const RealPUD::_PUD& p : r.pieces) {
    // The %a conversion writes the binary value without decimal rounding, so a difference in the
    // last bit of a bound or a probability changes the text, and a negative zero prints
    // differently from a positive one. The C standard leaves the choice of the leading digit to
    // the library, so the recorded rows also rest on the usual form that starts with 0x1 for
    // normal numbers.
    std::snprintf(buffer, sizeof buffer, "%a %a %a;", p.ri.getlowerBound(), p.ri.getupperBound(),
                  p.prob);
    text += buffer;
  }
  // A result of exactly 20 pieces is still written out and one of 21 is hashed. Moving this limit
  // would change the form of the recorded rows on either side of it, even with the results
  // unchanged.
  if (r.pieces.size() <= 20) return text;
  std::uint64_t hash = 14695981039346656037ull;
  // The order of xor before multiply is what makes this FNV-1a rather than FNV-1, so swapping the
  // steps would alter the recorded hashes. The product wraps modulo 2^64, which is well defined
  // for an unsigned type. Reading the characters as unsigned char keeps a value above 127 from
  // being sign-extended into the upper bits.
  for (const unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  // The piece count stands beside the hash so that a mismatch shows at once whether the number of
  // pieces changed or only their values. The cast matches %llx on platforms where std::uint64_t is
  // unsigned long.
  std::snprintf(buffer, sizeof buffer, "%zu pieces, fnv %016llx", r.pieces.size(),
                static_cast<unsigned long long>(hash));
  // The return type is std::string, so the characters are copied out before the local buffer goes
  // away.
  return buffer;
}

// Makes a distribution of a single piece. Equal arguments make that piece a point, which is how
// the Max and Min table builds its operand at 0.5.
RealPUD Uniform(double lo, double hi) { return RealPUD(RealInterval(lo, hi, false)); }

// Fifteen equal-width pieces of N(0, 1) over [−3.75, 3.75], the tails folded in.
RealPUD Normal15() {
  std::vector<RealPUD::_PUD> pieces;
  // Half of erfc(-x/√2) is the standard normal CDF. This form keeps its relative accuracy far
  // below zero, where computing 1 + erf(x/√2) would cancel most digits. The standard does not ask
  // for a correctly rounded erfc, so the last bits of these probabilities, and with them the N+N
  // row, depend on the math library in use.
  const auto cdf = [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); };
  for (int i = 0; i < 15; ++i) {
    // The first piece is [-3.75, -3.25], the middle one, i = 7, is [-0.25, 0.25] and the last is
    // [3.25, 3.75]. These bounds are multiples of 0.25 and so exact in binary, which makes each
    // piece end on precisely the double where the next one starts.
    const double a = -3.75 + i * 0.5, b = a + 0.5;
    double prob = cdf(b) - cdf(a);
    // Adding the tail leaves the first piece with the whole mass below -3.25: about 0.000489
    // between its bounds plus 0.000088 below -3.75 gives 0.000577. The last piece takes the upper
    // tail likewise, so the fifteen probabilities telescope to 1 up to rounding.
    if (i == 0) prob += cdf(a);
    if (i == 14) prob += 1.0 - cdf(b);
    pieces.push_back({RealInterval(a, b, false), prob});
  }
  return RealPUD(pieces, false);
}

// One row of a table: a label, a computation and the text that HexPieces must give for its result.
// Rows are run by ExpectBits, which prints the label with a failure.
struct Case {
  const char* name;
  // Held as a function so that building a table computes no result. The work happens when
  // ExpectBits reaches the row, under that row's trace, and rows with and without captures fit the
  // same type.
  std::function<RealPUD()> compute;
  const char* expected;
};

// The expected texts were recorded from the library before the pipeline was
// generalised; they must never change.
const std::vector<Case>& Cases() {
  // The first row shows how to read the texts: its first piece is [0.08, 0.16] with probability
  // 0.0096, which matches the triangular density of the sum, (0.16² - 0.08²) / 2. The row starts
  // at 0.08 and ends at 1.93 instead of 0 and 2, so its probabilities add up to a little less than
  // 1. The table is a function-local static, built at the first call, and the returned reference
  // stays valid for the rest of the run.
  static const std::vector<Case> cases = {
      {"U(0,1)+U(0,1)", [] { return Uniform(0, 1) + Uniform(0, 1); },
       "0x1.47ae147ae147bp-4 0x1.47ae147ae147bp-3 0x1.3a92a30553262p-7;"
       "0x1.47ae147ae147bp-3 0x1.1eb851eb851ecp-2 0x1.b089a02752547p-6;"
       "0x1.1eb851eb851ecp-2 0x1.851eb851eb852p-2 0x1.0e5604189374cp-5;"
       "0x1.851eb851eb852p-2 0x1.0a3d70a3d70a4p-1 0x1.020c49ba5e354p-4;"
       "0x1.0a3d70a3d70a4p-1 0x1.4cccccccccccdp-1 0x1.3780346dc5d65p-4;"
       "0x1.4cccccccccccdp-1 0x1.9eb851eb851ecp-1 0x1.de69ad42c3ca2p-4;"
       "0x1.9eb851eb851ecp-1 0x1.dc28f5c28f5c3p-1 0x1.ab9f559b3d081p-4;"
       "0x1.dc28f5c28f5c3p-1 0x1.170a3d70a3d71p+0 0x1.3a5e353f7cedap-3;"
       "0x1.170a3d70a3d71p+0 0x1.3851eb851eb85p+0 0x1.c1f212d77318cp-4;"
       "0x1.3851eb851eb85p+0 0x1.547ae147ae148p+0 0x1.46a7ef9db22d3p-4;"
       "0x1.547ae147ae148p+0 0x1.7851eb851eb85p+0 0x1.5810624dd2f13p-4;"
       "0x1.7851eb851eb85p+0 0x1.947ae147ae148p+0 0x1.ac083126e978ap-5;"
       "0x1.947ae147ae148p+0 0x1.a8f5c28f5c29p+0 0x1.f212d77318fb9p-6;"
       "0x1.a8f5c28f5c29p+0 0x1.d1eb851eb851ep+0 0x1.54c985f06f674p-5;"
       "0x1.d1eb851eb851ep+0 0x1.ee147ae147ae2p+0 0x1.c28f5c28f5c08p-7;"},
      {"U(1,2)*U(1,2)", [] { return Uniform(1, 2) * Uniform(1, 2); },
       "0x1.199999999999ap+0 0x1.2e147ae147ae1p+0 0x1.56e8891a4ca8cp-7;"
       "0x1.2e147ae147ae1p+0 0x1.570a3d70a3d71p+0 0x1.2e073ed1e596p-5;"
       "0x1.570a3d70a3d71p+0 0x1.8p+0 0x1.cae8dca912d5p-5;"
       "0x1.8p+0 0x1.a8f5c28f5c29p+0 0x1.2b7dde9d39f3p-4;"
       "0x1.a8f5c28f5c29p+0 0x1.e666666666666p+0 0x1.1b0a6c0671891p-3;"
       "0x1.e666666666666p+0 0x1.170a3d70a3d71p+1 0x1.7828b0e066614p-3;"
       "0x1.170a3d70a3d71p+1 0x1.2b851eb851eb8p+1 0x1.764e695d85a02p-4;"
       "0x1.2b851eb851eb8p+1 0x1.4p+1 0x1.497526c0a8775p-4;"
       "0x1.4p+1 0x1.547ae147ae148p+1 0x1.1f7cbb84754f4p-4;"
       "0x1.547ae147ae148p+1 0x1.68f5c28f5c28fp+1 0x1.f01641265d06ep-5;"
       "0x1.68f5c28f5c28fp+1 0x1.7d70a3d70a3d7p+1 0x1.a5ad12fbff1e4p-5;"
       "0x1.7d70a3d70a3d7p+1 0x1.91eb851eb851ep+1 0x1.5f45045a5cb8cp-5;"
       "0x1.91eb851eb851ep+1 0x1.a666666666666p+1 0x1.1c73bf60be571p-5;"
       "0x1.a666666666666p+1 0x1.bae147ae147aep+1 0x1.b9c1deca85f73p-6;"
       "0x1.bae147ae147aep+1 0x1.e3d70a3d70a3ep+1 0x1.068945bd15277p-5;"},
      {"U(-1,1)*U(0,1)", [] { return Uniform(-1, 1) * Uniform(0, 1); },
       "-0x1.8f5c28f5c28f6p-1 -0x1.3d70a3d70a3d7p-1 0x1.d66a31b915905p-6;"
       "-0x1.3d70a3d70a3d7p-1 -0x1.d70a3d70a3d71p-2 0x1.964448a5f83bcp-5;"
       "-0x1.d70a3d70a3d71p-2 -0x1.3333333333333p-2 0x1.3f897e7ba8594p-4;"
       "-0x1.3333333333333p-2 -0x1.c28f5c28f5c29p-3 0x1.babeb4928836ap-5;"
       "-0x1.c28f5c28f5c29p-3 -0x1.1eb851eb851ecp-3 0x1.1a585dc4f97a9p-4;"
       "-0x1.1eb851eb851ecp-3 -0x1.eb851eb851eb8p-5 0x1.7de7a1f8b537cp-4;"
       "-0x1.eb851eb851eb8p-5 -0x1.d7dbf487fcb92p-8 0x1.7d5337ac0cb2ap-4;"
       "-0x1.d7dbf487fcb92p-8 0x1.d7dbf487fcb99p-8 0x1.5c6ddcf5110a3p-5;"
       "0x1.d7dbf487fcb99p-8 0x1.eb851eb851eb8p-5 0x1.7d5337ac0cb24p-4;"
       "0x1.eb851eb851eb8p-5 0x1.1eb851eb851ecp-3 0x1.7de7a1f8b536cp-4;"
       "0x1.1eb851eb851ecp-3 0x1.c28f5c28f5c29p-3 0x1.1a585dc4f9792p-4;"
       "0x1.c28f5c28f5c29p-3 0x1.3333333333333p-2 0x1.babeb49288342p-5;"
       "0x1.3333333333333p-2 0x1.d70a3d70a3d71p-2 0x1.3f897e7ba856dp-4;"
       "0x1.d70a3d70a3d71p-2 0x1.3d70a3d70a3d7p-1 0x1.964448a5f8382p-5;"
       "0x1.3d70a3d70a3d7p-1 0x1.8f5c28f5c28f6p-1 0x1.d66a31b915886p-6;"},
      {"three sums", [] { return (Uniform(0, 1) + Uniform(0, 2)) + Uniform(0.5, 0.75); },
       "0x1.4a3d70a3d70a4p-1 0x1.8a3d70a3d70a4p-1 0x1.6786482260698p-8;"
       "0x1.8a3d70a3d70a4p-1 0x1.ccccccccccccdp-1 0x1.b93078e974826p-7;"
       "0x1.ccccccccccccdp-1 0x1.0f5c28f5c28f6p+0 0x1.d0022844a7b18p-6;"
       "0x1.0f5c28f5c28f6p+0 0x1.2851eb851eb85p+0 0x1.80397cd5a0e34p-6;"
       "0x1.2851eb851eb85p+0 0x1.4e147ae147ae1p+0 0x1.6ee86024e6ee5p-5;"
       "0x1.4e147ae147ae1p+0 0x1.7ae147ae147aep+0 0x1.155b674026934p-4;"
       "0x1.7ae147ae147aep+0 0x1.a8f5c28f5c28fp+0 0x1.54eb39b96a312p-4;"
       "0x1.a8f5c28f5c28fp+0 0x1.4b851eb851eb8p+1 0x1.da5e890752ad5p-2;"
       "0x1.4b851eb851eb8p+1 0x1.651eb851eb852p+1 0x1.765a6efb91a9cp-4;"
       "0x1.651eb851eb852p+1 0x1.75e6f8091a2b4p+1 0x1.a185fe116deaap-5;"
       "0x1.75e6f8091a2b4p+1 0x1.8b851eb851eb8p+1 0x1.af6fa4d13993p-5;"
       "0x1.8b851eb851eb8p+1 0x1.9ae147ae147aep+1 0x1.d2fccbd23528dp-6;"
       "0x1.9ae147ae147aep+1 0x1.acccccccccccdp+1 0x1.8979ffa96975fp-6;"
       "0x1.acccccccccccdp+1 0x1.b70a3d70a3d71p+1 0x1.305f4720f2064p-7;"
       "0x1.b70a3d70a3d71p+1 0x1.c51eb851eb852p+1 0x1.f8ae92da886dp-8;"},
      {"15-piece results",
       [] { return (Uniform(0, 1) + Uniform(0, 2)) * (Uniform(1, 2) * Uniform(0.3, 3.1)); },
       "0x1.26aa8eb463498p-3 0x1.3ac1d29dc725cp-2 0x1.4b78af91359ecp-7;"
       "0x1.3ac1d29dc725cp-2 0x1.30b630a91537ap-1 0x1.1474ac2f401a9p-5;"
       "0x1.30b630a91537ap-1 0x1.eda6612839044p-1 0x1.044790ba8c4aep-4;"
       "0x1.eda6612839044p-1 0x1.dd3ed527e5215p+0 0x1.612b82387366fp-3;"
       "0x1.dd3ed527e5215p+0 0x1.4927913e81451p+1 0x1.f2c7dd6e80d9ap-4;"
       "0x1.4927913e81451p+1 0x1.949906cca2db6p+1 0x1.725a0ca2442cep-4;"
       "0x1.949906cca2db6p+1 0x1.ef212d77318fdp+1 0x1.8683c8a5a8468p-4;"
       "0x1.ef212d77318fdp+1 0x1.1fff583a53b8ep+2 0x1.2ced713f020fep-4;"
       "0x1.1fff583a53b8ep+2 0x1.50725c3dee782p+2 0x1.31ac342ec897ep-4;"
       "0x1.50725c3dee782p+2 0x1.8e7381d7dbf4ap+2 0x1.392810e4c028cp-4;"
       "0x1.8e7381d7dbf4ap+2 0x1.c40ed6d74f258p+2 0x1.a1de11ae57426p-5;"
       "0x1.c40ed6d74f258p+2 0x1.f59f9b82ef7acp+2 0x1.2b1cab0902095p-5;"
       "0x1.f59f9b82ef7acp+2 0x1.1ef73c0c1fc8ep+3 0x1.392e9ee6d10aep-5;"
       "0x1.1ef73c0c1fc8ep+3 0x1.658f7985271bcp+3 0x1.3f42685facffep-5;"
       "0x1.658f7985271bcp+3 0x1.b64fd83dd281bp+3 0x1.c83d0621f9ee4p-7;"},
      {"N+N", [] { return Normal15() + Normal15(); },
       "-0x1.adb6db6db6db7p+1 -0x1.638e38e38e38ep+1 0x1.1949fe527c0d2p-6;"
       "-0x1.638e38e38e38ep+1 -0x1.2e38e38e38e39p+1 0x1.853a35fff6256p-6;"
       "-0x1.2e38e38e38e39p+1 -0x1.0aaaaaaaaaaabp+1 0x1.835c55aa62b6fp-6;"
       "-0x1.0aaaaaaaaaaabp+1 -0x1.9555555555555p+0 0x1.fab0fe89d4598p-5;"
       "-0x1.9555555555555p+0 -0x1.471c71c71c71cp+0 0x1.a6ef2d472d568p-5;"
       "-0x1.471c71c71c71cp+0 -0x1.d555555555556p-1 0x1.32525529908e6p-4;"
       "-0x1.d555555555556p-1 -0x1.471c71c71c71cp-1 0x1.0ef20f95b4b2p-4;"
       "-0x1.471c71c71c71cp-1 0x1.471c71c71c71cp-1 0x1.5e5b0d83ab3b7p-2;"
       "0x1.471c71c71c71cp-1 0x1.d555555555556p-1 0x1.0ef20f95b4b2p-4;"
       "0x1.d555555555556p-1 0x1.471c71c71c71cp+0 0x1.32525529908e2p-4;"
       "0x1.471c71c71c71cp+0 0x1.9555555555555p+0 0x1.a6ef2d472d562p-5;"
       "0x1.9555555555555p+0 0x1.0aaaaaaaaaaabp+1 0x1.fab0fe89d4588p-5;"
       "0x1.0aaaaaaaaaaabp+1 0x1.2e38e38e38e39p+1 0x1.835c55aa62b6p-6;"
       "0x1.2e38e38e38e39p+1 0x1.638e38e38e38ep+1 0x1.853a35fff6247p-6;"
       "0x1.638e38e38e38ep+1 0x1.adb6db6db6db7p+1 0x1.1949fe527c0b7p-6;"},
      {"points and signs",
       [] {
         // Pieces on both sides of zero bring the extreme products from different corners: -3 · -2
         // gives the top, 6, and 2 · -2 the bottom, -4. The recorded row covers -3 to about 5.47
         // of that range. The point at 1 adds a copy of the first operand weighted by 0.3.
         return Make({{-3, -1, 0.6}, {-1, 2, 0.4}}) * Make({{-2, 0.5, 0.7}, {1, 1, 0.3}});
       },
       "-0x1.8p+1 -0x1.edb6db6db6db6p+0 0x1.dba8a6b9a0b26p-4;"
       "-0x1.edb6db6db6db6p+0 -0x1.6eeeeeeeeeeefp+0 0x1.f2248cecf5449p-5;"
       "-0x1.6eeeeeeeeeeefp+0 -0x1.6666666666666p-1 0x1.c2ac28890811bp-4;"
       "-0x1.6666666666666p-1 -0x1.6666666666666p-2 0x1.2313ee61f98c9p-4;"
       "-0x1.6666666666666p-2 -0x1p-3 0x1.ef2800e2b4743p-5;"
       "-0x1p-3 -0x1.d41d41d41d418p-6 0x1.19532d47d72a9p-5;"
       "-0x1.d41d41d41d418p-6 0x1.249249249248cp-5 0x1.fd9d83a2bb253p-6;"
       "0x1.249249249248cp-5 0x1.249249249249p-2 0x1.37cb368b08b52p-4;"
       "0x1.249249249249p-2 0x1.8ccccccccccccp-1 0x1.a1b3e145b72d2p-4;"
       "0x1.8ccccccccccccp-1 0x1.4924924924925p+0 0x1.4d9e202b5353cp-4;"
       "0x1.4924924924925p+0 0x1p+1 0x1.9967c5266a66ap-4;"
       "0x1p+1 0x1.8p+1 0x1.2f98a03cd8016p-4;"
       "0x1.8p+1 0x1.c444444444444p+1 0x1.bf1bde6b12b58p-6;"
       "0x1.c444444444444p+1 0x1.199999999999ap+2 0x1.f001655367976p-6;"
       "0x1.199999999999ap+2 0x1.5dddddddddddep+2 0x1.224a6961ab8cp-6;"},
      {"points in a sum",
       [] {
         // Two points meet here: 2 with probability 0.2 and 1 with probability 0.5 give an atom at
         // 3 with probability 0.1. The fifth recorded piece is that atom, with both bounds
         // 0x1.8p+1. The pieces before and after it end and start at 3, so the row also pins that
         // an atom is not spread into its neighbours.
         return Make({{0, 1, 0.3}, {2, 2, 0.2}, {2, 5, 0.5}}) + Make({{1, 1, 0.5}, {1, 3, 0.5}});
       },
       "0x1p+0 0x1.6666666666666p+0 0x1.0e5604189374fp-4;"
       "0x1.6666666666666p+0 0x1.bbbbbbbbbbbbcp+0 0x1.06d9fb4ee7635p-4;"
       "0x1.bbbbbbbbbbbbcp+0 0x1p+1 0x1.d5a001310a51p-5;"
       "0x1p+1 0x1.8p+1 0x1.333333333333ep-4;"
       "0x1.8p+1 0x1.8p+1 0x1.9999999999a1ep-4;"
       "0x1.8p+1 0x1.c888888888888p+1 0x1.cda91b5c469e4p-4;"
       "0x1.c888888888888p+1 0x1.0cccccccccccdp+2 0x1.d62deee12a06bp-4;"
       "0x1.0cccccccccccdp+2 0x1.23d70a3d70a3ep+2 0x1.19652bd3c3616p-4;"
       "0x1.23d70a3d70a3ep+2 0x1.4p+2 0x1.75fdfab3d77ap-4;"
       "0x1.4p+2 0x1.8p+2 0x1.554e57c37d0a2p-3;"
       "0x1.8p+2 0x1.9c28f5c28f5c2p+2 0x1.0b630a91537afp-5;"
       "0x1.9c28f5c28f5c2p+2 0x1.b333333333333p+2 0x1.532617c1bda7ap-6;"
       "0x1.b333333333333p+2 0x1.c51eb851eb852p+2 0x1.950331e3a7de8p-7;"
       "0x1.c51eb851eb852p+2 0x1.d99999999999ap+2 0x1.4c447c30d30adp-7;"
       "0x1.d99999999999ap+2 0x1.eb851eb851eb8p+2 0x1.5f45e0b4e123bp-8;"},
      {"overlapping operand",
       [] {
         // The first operand's pieces overlap on [1, 2], where their densities of 0.25 add up to
         // 0.5, and the second operand has a narrow piece lying inside a wide one. The pieces of
         // the recorded result don't all touch: one ends at 3.56 and the next starts at about
         // 3.588, so a reader of the result can't assume that they do.
         return Make({{0, 2, 0.5}, {1, 3, 0.5}}) + Make({{0, 1, 0.25}, {0.5, 0.6, 0.75}});
       },
       "0x1.eb851eb851eb8p-4 0x1.015d867c3ece3p-1 0x1.e96c6df2efd51p-8;"
       "0x1.147ae147ae148p-1 0x1.3078263ab596ep-1 0x1.21d1a137b9d2p-7;"
       "0x1.3078263ab596ep-1 0x1.f5c28f5c28f5cp-1 0x1.756ced218f558p-4;"
       "0x1.f5c28f5c28f5cp-1 0x1.4cccccccccccdp+0 0x1.532617c1bda57p-4;"
       "0x1.4cccccccccccdp+0 0x1.84189374bc6a8p+0 0x1.e9a4cdf675d58p-5;"
       "0x1.84189374bc6a8p+0 0x1.90624dd2f1aap+0 0x1.1a21ea3593602p-6;"
       "0x1.90624dd2f1aap+0 0x1.dc28f5c28f5c2p+0 0x1.21a1d2deb8d41p-3;"
       "0x1.dc28f5c28f5c2p+0 0x1.1eb851eb851ecp+1 0x1.8040b0bc5cf8ap-3;"
       "0x1.1eb851eb851ecp+1 0x1.428f5c28f5c29p+1 0x1.104edac77d096p-3;"
       "0x1.428f5c28f5c29p+1 0x1.4b17e4b17e4b2p+1 0x1.8e828d630a1fdp-6;"
       "0x1.4b17e4b17e4b2p+1 0x1.6666666666666p+1 0x1.d814548b82ba2p-5;"
       "0x1.6666666666666p+1 0x1.947ae147ae148p+1 0x1.727bb2fec56fap-4;"
       "0x1.947ae147ae148p+1 0x1.c131d5acb6f46p+1 0x1.475350f016582p-4;"
       "0x1.c131d5acb6f46p+1 0x1.c7ae147ae147bp+1 0x1.f8978b0e976e9p-8;"
       "0x1.cb4395810624ep+1 0x1.e147ae147ae14p+1 0x1.dfbea2147dac7p-9;"},
      {"template",
       [] {
         // The two piece probabilities, 0.8 and 0.2, add up to 1. The first piece refers to both
         // inputs, the second to index 0 alone and with low and high coefficients that differ, so
         // the row covers a piece that leaves an input out as well as one with unequal
         // coefficients.
         const std::string tpl =
             "<tpud><piece prob=\"0.8\" low=\"0\" high=\"1\">"
             "<term index=\"0\" low_coef=\"1\" high_coef=\"1\"/>"
             "<term index=\"1\" low_coef=\"1\" high_coef=\"1\"/></piece>"
             "<piece prob=\"0.2\" low=\"1\" high=\"3\">"
             "<term index=\"0\" low_coef=\"1.5\" high_coef=\"2\"/></piece></tpud>";
         // The inputs go in as XML text, so this row depends on the output of toXml and on the
         // parsing of it as well as on the combination. A change in how bounds are written to XML
         // could alter these bits. The last argument equals the number of inputs.
         return RealPUD::fromTemplateString(
             tpl, {Uniform(0, 1).toXml().OuterXml(), Uniform(2, 3).toXml().OuterXml()}, 2);
       },
       "0x1.699999999999ap+0 0x1.e47ae147ae148p+0 0x1.440fc5f0f91c8p-6;"
       "0x1.e47ae147ae148p+0 0x1.2a3d70a3d70a4p+1 0x1.ea8487ad00c6p-6;"
       "0x1.2a3d70a3d70a4p+1 0x1.3eb851eb851ecp+1 0x1.90ecef54683edp-6;"
       "0x1.3eb851eb851ecp+1 0x1.5333333333333p+1 0x1.1ef581bfa346ep-5;"
       "0x1.5333333333333p+1 0x1.67ae147ae147bp+1 0x1.8c02cb5441d01p-5;"
       "0x1.67ae147ae147bp+1 0x1.7c28f5c28f5c2p+1 0x1.09f403c1ce831p-4;"
       "0x1.7c28f5c28f5c2p+1 0x1.8cccccccccccdp+1 0x1.11c30d057e025p-4;"
       "0x1.8cccccccccccdp+1 0x1.ab851eb851eb8p+1 0x1.2cc446eb87038p-3;"
       "0x1.ab851eb851eb8p+1 0x1.d47ae147ae148p+1 0x1.af6364a185094p-3;"
       "0x1.d47ae147ae148p+1 0x1.f333333333333p+1 0x1.1fe019a458e59p-3;"
       "0x1.f333333333333p+1 0x1.01eb851eb851ep+2 0x1.f3d797c512078p-5;"
       "0x1.01eb851eb851ep+2 0x1.0c28f5c28f5c2p+2 0x1.d14908a1af306p-5;"
       "0x1.0c28f5c28f5c2p+2 0x1.1666666666666p+2 0x1.3d798e183e578p-5;"
       "0x1.1666666666666p+2 0x1.20a3d70a3d70ap+2 0x1.96b368628df8dp-6;"
       "0x1.20a3d70a3d70ap+2 0x1.2ae147ae147aep+2 0x1.b8bb800b8e89p-7;"},
      {"prob_bound_interval",
       [] {
         // Both operands are named locals because the call below takes their addresses, and they
         // have to live until it returns.
         const RealPUD x = Uniform(0, 1), y = Make({{1, 2, 0.5}, {2, 4, 0.5}});
         // Each coefficient list has one entry more than there are inputs, here three for two. The
         // row with three inputs follows the same pattern with four.
         return RealPUD::prob_bound_interval({&x, &y}, {-1.0, 0.5, 0.0}, {1.0, 1.0, 2.0}, 0.9, 2);
       },
       "-0x1.5c28f5c28f5c4p-3 0x1.3333333333334p-3 0x1.0f34b26e6ba89p-7;"
       "0x1.3333333333334p-3 0x1p-1 0x1.8f65e49310726p-6;"
       "0x1p-1 0x1.7ae147ae147aep-1 0x1.d808cacdf7aaap-6;"
       "0x1.7ae147ae147aep-1 0x1.2p+0 0x1.027bf68ec1ff2p-4;"
       "0x1.2p+0 0x1.71eb851eb851ep+0 0x1.02d37b3c2465p-4;"
       "0x1.71eb851eb851ep+0 0x1.9e147ae147ae2p+1 0x1.99781998e3361p-2;"
       "0x1.9e147ae147ae2p+1 0x1.c70a3d70a3d71p+1 0x1.1653676fb9bb2p-4;"
       "0x1.c70a3d70a3d71p+1 0x1.fp+1 0x1.eb453a1559a6ap-5;"
       "0x1.fp+1 0x1.06b851eb851ecp+2 0x1.2991badf663bp-5;"
       "0x1.06b851eb851ecp+2 0x1.1b33333333333p+2 0x1.4f3a12225ffbdp-5;"
       "0x1.1b33333333333p+2 0x1.2fae147ae147bp+2 0x1.05489e1e2e924p-5;"
       "0x1.2fae147ae147bp+2 0x1.4428f5c28f5c2p+2 0x1.98ede9b470b6p-6;"
       "0x1.4428f5c28f5c2p+2 0x1.58a3d70a3d70ap+2 0x1.3dbbf21d345bcp-6;"
       "0x1.58a3d70a3d70ap+2 0x1.6d1eb851eb852p+2 0x1.cfd7db7341b3bp-7;"
       "0x1.6d1eb851eb852p+2 0x1.96147ae147ae2p+2 0x1.c0a3aedb3a317p-7;"},
      // Fifteen pieces of unequal widths each: nearly every combination's bounds lie at
      // positions of their own, so the reduction, not the sort, does most of the work.
      {"prob_bound_interval, three inputs of unequal widths",
       [] {
         std::vector<RealPUD> inputs;
         for (int k = 0; k < 3; ++k) {
           std::vector<RealPUD::_PUD> pieces;
           double x = 0.25 * k;
           for (int i = 0; i < 15; ++i) {
             // The factors k + 3 are 3, 4 and 5, none of which shares a divisor with 11, so the
             // remainder takes each value from 0 to 10 once in the first eleven pieces and then
             // starts over. For k = 1 and i = 3 it is 12 % 11 = 1, and the width is 0.3 + 0.137 +
             // 0.01 = 0.447. The small term in k keeps the three inputs from sharing widths.
             const double w = 0.3 + 0.137 * ((i * (k + 3)) % 11) + 0.01 * k;
             // Fifteen pieces of 0.02 give each input a total of 0.3 rather than 1. Three such
             // inputs have a joint mass of 0.027, which is why the recorded probabilities are so
             // small: together they come to about 0.024.
             pieces.push_back({RealInterval(x, x + w, false), 0.02});
             // The next piece starts at the very double where this one ended, so the pieces of an
             // input touch without a gap or an overlap from rounding.
             x += w;
           }
           inputs.emplace_back(pieces, false);
         }
         // The addresses are taken after the loop has added the last input. Growing the vector may
         // move its elements, so pointers taken while it was being filled could dangle.
         return RealPUD::prob_bound_interval({&inputs[0], &inputs[1], &inputs[2]},
                                             {1.0, 0.9, 0.8, -0.5}, {1.3, 1.35, 1.4, 0.7}, 0.9, 3);
       },
       "0x1.c8ff972474539p+1 0x1.c07ef9db22d1p+2 0x1.8c12a27068deap-12;"
       "0x1.c07ef9db22d1p+2 0x1.4c97c1bda511bp+3 0x1.b5af4fa270164p-11;"
       "0x1.4c97c1bda511bp+3 0x1.8726e978d4fep+3 0x1.7820665fc8a7dp-11;"
       "0x1.8726e978d4fep+3 0x1.b3c504816f008p+3 0x1.7187b850865c6p-11;"
       "0x1.b3c504816f008p+3 0x1.ec9a027525462p+3 0x1.2398250e5e8f5p-10;"
       "0x1.ec9a027525462p+3 0x1.20af9db22d0e6p+4 0x1.0fef7b19c83dfp-9;"
       "0x1.20af9db22d0e6p+4 0x1.41e4a8c154c99p+4 0x1.f1f41c3c73db8p-10;"
       "0x1.41e4a8c154c99p+4 0x1.b69141205bc02p+4 0x1.e20405abd0dadp-8;"
       "0x1.b69141205bc02p+4 0x1.eec7e28240b78p+4 0x1.96f2cefcc0eefp-9;"
       "0x1.eec7e28240b78p+4 0x1.0a1db8bac710dp+5 0x1.bc79186df7bb1p-10;"
       "0x1.0a1db8bac710dp+5 0x1.15b0346dc5d64p+5 0x1.cc0bfc1d9ecc4p-11;"
       "0x1.15b0346dc5d64p+5 0x1.2bf1a9fbe76cap+5 0x1.5afcdd65f0f9ap-10;"
       "0x1.2bf1a9fbe76cap+5 0x1.3b6d7dbf487fep+5 0x1.5d34df6efbae2p-11;"
       "0x1.3b6d7dbf487fep+5 0x1.55b288ce703b1p+5 0x1.8c234d1bea2d8p-11;"
       "0x1.55b288ce703b1p+5 0x1.740bedfa43fe7p+5 0x1.e18b58499c146p-12;"},
  };
  return cases;
}

// n pieces from a fixed stream of bits (the same on every standard library): touching
// pieces of random width and probability with an occasional gap, the shape an
// accumulation hands to the reduction; with `points`, every seventh piece is a point;
// with `grid`, bounds and probabilities on a coarse grid, so that many tie.
RealPUD Scattered(int n, bool points, bool grid) {
  // The state starts from the same constant at each call, so two calls draw the same sequence
  // whatever n is. A shorter input therefore has the pieces of a longer one's beginning, apart
  // from the division of the probabilities by n.
  std::uint64_t state = 0x9e3779b97f4a7c15ull;
  const auto unit = [&state] {
    // A linear congruential step modulo 2^64, where the unsigned wrap takes the place of the
    // modulus. The lambda holds the state by reference, so successive draws advance it.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The shift keeps the upper 53 bits, which in such a generator are better mixed than the low
    // ones. A double holds 53 bits exactly, so the conversion and the scaling round nothing and
    // the result lies in [0, 1), at most 1 - 2^-53.
    return static_cast<double>(state >> 11) * 0x1p-53;
  };
  std::vector<RealPUD::_PUD> pieces;
  double x = 0.0;
  for (int i = 0; i < n; ++i) {
    // About one piece in twenty is preceded by a gap, and only then is a second number drawn for
    // its length. The order of the draws is part of the recorded results: adding, removing or
    // reordering one would shift the values that follow it. The length is not rounded when `grid`
    // is set, so after a gap the bounds keep their quarter spacing but from a shifted start.
    if (unit() < 0.05) x += unit();
    double w = 0.1 + unit();
    double p = unit();
    if (grid) {
      // The drawn width lies in [0.1, 1.1), so this gives 0.25, 0.5, 0.75, 1 or 1.25: a width of
      // 0.6 becomes floor(2.4) / 4 + 0.25 = 0.75. The added quarter keeps a small draw from
      // becoming a width of zero, which would make a point where none was asked for.
      w = std::floor(w * 4.0) / 4.0 + 0.25;
      // Leaves 1, 2 or 3 as weights, so a draw of 0.5 becomes 2. Many pieces then have equal
      // probabilities and, with the few widths above, equal densities.
      p = std::floor(p * 3.0) + 1.0;
    }
    // The width is replaced after it has been drawn and rounded. The stream thus stays the same
    // with and without points, and the grid's added quarter can't widen a point again. The points
    // are pieces 3, 10, 17 and so on, and the piece after one starts at the same position unless a
    // gap comes between.
    if (points && i % 7 == 3) w = 0.0;
    // Dividing by n keeps the total near the mean weight, not at 1: about 0.5 without the grid and
    // about 2 with it. The reduction is thus tested on totals other than 1, and it has to keep
    // whatever total it is given.
    pieces.push_back({RealInterval(x, x + w, false), p / n});
    x += w;
  }
  return RealPUD(std::move(pieces), false);
}

// The reduction that keeps all probability, bit for bit as it was recorded once its
// outermost knots lay at the accumulation's exact lowest and highest positions: with
// and without point pieces, with ties, a budget of one piece, one that the CDF itself
// fits, and enough vertices for thinning.
const std::vector<Case>& ConserveCases() {
  using Numeric_PUD::Reduction;
  // The number of pieces is a budget, not a promise: the recorded row for 400 pieces with points
  // has 12 under a budget of 15, and the one for 20000 pieces has 85 under 100.
  const auto conserve = [](int pieces) {
    return Numeric_PUD::Precision{pieces, 0.01, Reduction::Conserve};
  };
  constexpr Numeric_PUD::Precision fine = Numeric_PUD::Precision::Fine();
  // The rows capture by value because the table outlives this call, while the helpers above end
  // with it; a capture by reference would dangle. The row of 2 pieces to 1 shows what is kept: the
  // drawn weights are about 0.702 and 0.394, and the single piece spans both, from 0 to about
  // 1.083, with (0.702 + 0.394) / 2 = 0.548.
  static const std::vector<Case> cases = {
      {"1000 pieces to 15", [=] { return Reduce(Scattered(1000, false, false), conserve(15)); },
       "0x0p+0 0x1.ef0c8938aa2c9p+6 0x1.84826f6e63a21p-4;"
       "0x1.ef0c8938aa2c9p+6 0x1.05302911082fdp+7 0x1.82f0d4b78758p-11;"
       "0x1.05302911082fdp+7 0x1.2e920cf5d89e5p+7 0x1.e97081d62807p-6;"
       "0x1.2e920cf5d89e5p+7 0x1.dc2ffeb9f25a8p+7 0x1.e2ff1c203b708p-5;"
       "0x1.dc2ffeb9f25a8p+7 0x1.e803b516ed3a5p+7 0x1.60200ed31e0bp-7;"
       "0x1.e803b516ed3a5p+7 0x1.0b20e16d11dbcp+8 0x1.40262fb9a2dfp-7;"
       "0x1.0b20e16d11dbcp+8 0x1.0ccdb9dfce4e4p+8 0x1.f21504e9359p-8;"
       "0x1.0ccdb9dfce4e4p+8 0x1.2613ed20a6364p+8 0x1.85e76c9e39a48p-6;"
       "0x1.2613ed20a6364p+8 0x1.28d3cb2166e7p+8 0x1.277f77acd0bbp-7;"
       "0x1.28d3cb2166e7p+8 0x1.48a3c3d8e017fp+8 0x1.8c3983eea296p-6;"
       "0x1.48a3c3d8e017fp+8 0x1.49653fff75ccdp+8 0x1.791a708acc2p-8;"
       "0x1.49653fff75ccdp+8 0x1.c0d708d6559aap+8 0x1.75dda81de75e4p-4;"
       "0x1.c0d708d6559aap+8 0x1.c411b53fec2f3p+8 0x1.181eaa98ff86p-7;"
       "0x1.c411b53fec2f3p+8 0x1.32331e13b6541p+9 0x1.dbf56fa29124p-4;"
       "0x1.32331e13b6541p+9 0x1.33078e945d2bp+9 0x1.302ea437338cp-8;"},
      {"999 pieces to 3", [=] { return Reduce(Scattered(999, false, false), conserve(3)); },
       "0x0p+0 0x1.dc1db1f0089bp+8 0x1.8ab3129f09b1ep-2;"
       "0x1.dc1db1f0089bp+8 0x1.145210e7cd2e5p+9 0x1.22953a36e3024p-4;"
       "0x1.145210e7cd2e5p+9 0x1.3282e1ae545cfp+9 0x1.43d582e94ed18p-5;"},
      {"points, 400 pieces to 15",
       [=] { return Reduce(Scattered(400, true, false), conserve(15)); },
       "0x0p+0 0x1.32dcd448eef46p+5 0x1.714f5569a40c3p-4;"
       "0x1.32dcd448eef46p+5 0x1.db3b0701f69ep+5 0x1.38405784c8be2p-5;"
       "0x1.db3b0701f69ep+5 0x1.db3b0701f69ep+5 0x1.81f89e61af1ep-8;"
       "0x1.db3b0701f69ep+5 0x1.cb25f3683e17bp+6 0x1.d1078deb49b74p-4;"
       "0x1.cb25f3683e17bp+6 0x1.d6f060e7c2eb4p+6 0x1.3b020d0d96108p-6;"
       "0x1.d6f060e7c2eb4p+6 0x1.f10dae6dc2c36p+6 0x1.058c74fe0cdp-6;"
       "0x1.f10dae6dc2c36p+6 0x1.016c5961fcaedp+7 0x1.7b986b8c5a9ap-6;"
       "0x1.016c5961fcaedp+7 0x1.8c5cb6cac3407p+7 0x1.18f0adce28c08p-3;"
       "0x1.8c5cb6cac3407p+7 0x1.8c5cb6cac3407p+7 0x1.bc86189aea3p-8;"
       "0x1.8c5cb6cac3407p+7 0x1.b103785c6bd29p+7 0x1.5053a05e8b34p-5;"
       "0x1.b103785c6bd29p+7 0x1.b78b6eb98fe27p+7 0x1.464579fe4a8p-11;"
       "0x1.b78b6eb98fe27p+7 0x1.b86d9bc10b0bap+7 0x1.568b2031dc88p-9;"},
      {"ties, 500 pieces to 15", [=] { return Reduce(Scattered(500, false, true), conserve(15)); },
       "0x0p+0 0x1.6af57f6dfbf6ap+6 0x1.f381730388e09p-2;"
       "0x1.6af57f6dfbf6ap+6 0x1.8a4f1b3d917c8p+6 0x1.2d5cfc32cd03p-6;"
       "0x1.8a4f1b3d917c8p+6 0x1.b64f1b3d917c8p+6 0x1.1daa9c32f0f5p-4;"
       "0x1.b64f1b3d917c8p+6 0x1.05278d9ec8be4p+7 0x1.530c702c2cb88p-4;"
       "0x1.05278d9ec8be4p+7 0x1.0ca78d9ec8be4p+7 0x1.524ec451db85p-5;"
       "0x1.0ca78d9ec8be4p+7 0x1.39c6171353adep+7 0x1.9dfbea96d0198p-4;"
       "0x1.39c6171353adep+7 0x1.3fc6171353adep+7 0x1.663622ceaa02p-5;"
       "0x1.3fc6171353adep+7 0x1.817eca60ca1b7p+7 0x1.a79499f8b90c4p-3;"
       "0x1.817eca60ca1b7p+7 0x1.0e7ca81b76a2fp+8 0x1.7967fc50585ap-2;"
       "0x1.0e7ca81b76a2fp+8 0x1.0fbca81b76a2fp+8 0x1.7fe47f284054p-6;"
       "0x1.0fbca81b76a2fp+8 0x1.462eba56b205p+8 0x1.1b78cb69cbd8p-2;"
       "0x1.462eba56b205p+8 0x1.48f03e235f44ap+8 0x1.40ccf1438698p-5;"
       "0x1.48f03e235f44ap+8 0x1.697fdf83c055dp+8 0x1.a7e7caaee84p-3;"
       "0x1.697fdf83c055dp+8 0x1.6affdf83c055dp+8 0x1.83cabc46bd1cp-6;"
       "0x1.6affdf83c055dp+8 0x1.70eccfe1846f9p+8 0x1.03f80d63a7acp-5;"},
      {"points and ties, 300 pieces to 40",
       [=] { return Reduce(Scattered(300, true, true), conserve(40)); },
       "39 pieces, fnv cb5cdfb4fa5191e5"},
      {"20000 pieces to 100", [=] { return Reduce(Scattered(20000, false, false), conserve(100)); },
       "85 pieces, fnv d4baa6bcc68d411e"},
      {"2 pieces to 1", [=] { return Reduce(Scattered(2, false, false), conserve(1)); },
       "0x0p+0 0x1.152ed855b7a8cp+0 0x1.189ca629581a2p-1;"},
      {"12 pieces to 100", [=] { return Reduce(Scattered(12, false, false), conserve(100)); },
       "0x0p+0 0x1.88341dcd67684p-1 0x1.df6180c678697p-5;"
       "0x1.88341dcd67684p-1 0x1.152ed855b7a8cp+0 0x1.0ceae4fd1d319p-5;"
       "0x1.152ed855b7a8cp+0 0x1.3f325894cf48cp+0 0x1.4a6d5c2e9e81cp-5;"
       "0x1.3f325894cf48cp+0 0x1.25cb4cf8f4723p+1 0x1.e1c9e6069a588p-6;"
       "0x1.25cb4cf8f4723p+1 0x1.82f8f0130d505p+1 0x1.a64bea68f27p-5;"
       "0x1.82f8f0130d505p+1 0x1.dacdabff5ed7dp+1 0x1.1ab48d618f25cp-4;"
       "0x1.dacdabff5ed7dp+1 0x1.311d91c61528cp+2 0x1.62c8de525d4p-6;"
       "0x1.311d91c61528cp+2 0x1.5669aee49c7f4p+2 0x1.229982532dae4p-4;"
       "0x1.5669aee49c7f4p+2 0x1.9a6163f4c8bb6p+2 0x1.8598529f81d8p-5;"
       "0x1.9a6163f4c8bb6p+2 0x1.badc2da93f7dfp+2 0x1.c6a3fb5b831ep-5;"
       "0x1.badc2da93f7dfp+2 0x1.c625992b98d3bp+2 0x1.d0559ae109cap-6;"
       "0x1.c625992b98d3bp+2 0x1.0122c903f67dap+3 0x1.bffa2c9df5a5p-5;"},
      {"three Fine sums",
       [=] {
         // Each sum takes the already reduced result of the one before, so a changed bit in an
         // early step carries on into the later ones. With 100 pieces the row is recorded as a
         // hash, which shows that something changed but not in which step.
         const RealPUD u = Uniform(0, 1);
         return Add(Add(Add(u, u, fine), u, fine), Uniform(0, 2), fine);
       },
       "100 pieces, fnv ae81fc75cb3fe2df"},
  };
  return cases;
}

// The maximum and the minimum, bit for bit as recorded before their accumulation was
// given its room in advance (the Conserve rows since their support became exact):
// operands with many overlapping segment pairs and many disjoint ones, both
// reductions and Fine, a point operand that clamps the other, and an operand taken
// with itself.
const std::vector<Case>& MaxMinCases() {
  using Numeric_PUD::Precision;
  using Numeric_PUD::Reduction;
  constexpr Precision conserve{15, 0.01, Reduction::Conserve};
  constexpr Precision fine = Precision::Fine();
  // Both operands are themselves results of the default sum and product, built anew for each use.
  // A change in those operations can therefore break this table too. The row named "15-piece
  // results" in the first table multiplies the same two operands, so look there first when both
  // tables fail.
  const auto a = [] { return Uniform(0, 1) + Uniform(0, 2); };
  const auto b = [] { return Uniform(1, 2) * Uniform(0.3, 3.1); };
  // The row with the point 0.5 can be checked by hand. Half of U(0, 1) lies below 0.5 and is
  // lifted to it, so the first piece is an atom at 0.5 with probability 0.5, recorded with two
  // units in the last place on top. The rest keeps density 1: the next piece, [0.5, 0.56], has
  // 0.06. These rows also capture by value, since the table outlives the local helpers.
  static const std::vector<Case> cases = {
      {"Max(a, b)", [=] { return Max(a(), b()); },
       "0x1.0c49ba5e353f8p-1 0x1.851eb851eb852p-1 0x1.452d79b9811d7p-7;"
       "0x1.851eb851eb852p-1 0x1.e147ae147ae14p-1 0x1.059a12e09837ep-6;"
       "0x1.e147ae147ae14p-1 0x1.2b851eb851eb8p+0 0x1.1194b79d5388dp-5;"
       "0x1.2b851eb851eb8p+0 0x1.68f5c28f5c28fp+0 0x1.8f79c2f5d0d49p-5;"
       "0x1.68f5c28f5c28fp+0 0x1.a666666666667p+0 0x1.01f35557df426p-4;"
       "0x1.a666666666667p+0 0x1.d99999999999ap+0 0x1.036d432e769c1p-4;"
       "0x1.d99999999999ap+0 0x1.3ae147ae147aep+1 0x1.d3ba9f1e691b4p-3;"
       "0x1.3ae147ae147aep+1 0x1.570a3d70a3d71p+1 0x1.3a492650e02ccp-4;"
       "0x1.570a3d70a3d71p+1 0x1.7851eb851eb85p+1 0x1.3f5fcb0bced38p-4;"
       "0x1.7851eb851eb85p+1 0x1.b47ae147ae147p+1 0x1.c5e21628f37d4p-4;"
       "0x1.b47ae147ae147p+1 0x1.fbe76c8b43957p+1 0x1.a7d4fa1f5c3a5p-4;"
       "0x1.fbe76c8b43957p+1 0x1.13c6a7ef9db23p+2 0x1.92d29436ef4f8p-5;"
       "0x1.13c6a7ef9db23p+2 0x1.377ced916872ap+2 0x1.ebb5bff1d2978p-5;"
       "0x1.377ced916872ap+2 0x1.5b33333333332p+2 0x1.30767f1e1b59ep-5;"
       "0x1.5b33333333332p+2 0x1.7af1a9fbe76c8p+2 0x1.025bcb15ffb4p-6;"},
      {"Max(a, b), Conserve", [=] { return Max(a(), b(), conserve); },
       "0x1.4ed916872b021p-2 0x1.6666666666666p-1 0x1.a4280506dcd56p-8;"
       "0x1.6666666666666p-1 0x1.070bcce5c41eep+0 0x1.f4d955d21505cp-6;"
       "0x1.070bcce5c41eep+0 0x1.5c28f5c28f5c2p+0 0x1.e99f934933af7p-5;"
       "0x1.5c28f5c28f5c2p+0 0x1.b0a3d70a3d70ap+0 0x1.6101623a7e08p-4;"
       "0x1.b0a3d70a3d70ap+0 0x1.028f5c28f5c29p+1 0x1.cf1428c2ea488p-4;"
       "0x1.028f5c28f5c29p+1 0x1.3f258bf258bf2p+1 0x1.74908f3a99bb4p-3;"
       "0x1.3f258bf258bf2p+1 0x1.6b6f46508dfebp+1 0x1.d3585195a7d18p-4;"
       "0x1.6b6f46508dfebp+1 0x1.8f5c28f5c28f7p+1 0x1.28fc91d7a5f38p-4;"
       "0x1.8f5c28f5c28f7p+1 0x1.b47ae147ae147p+1 0x1.0ec2d023d4488p-4;"
       "0x1.b47ae147ae147p+1 0x1.d83126e978d4fp+1 0x1.c6ac4a60c41cp-5;"
       "0x1.d83126e978d4fp+1 0x1.fbe76c8b43957p+1 0x1.88fda9ddf45bp-5;"
       "0x1.fbe76c8b43957p+1 0x1.13c6a7ef9db23p+2 0x1.92d29436ef51p-5;"
       "0x1.13c6a7ef9db23p+2 0x1.377ced916872ap+2 0x1.f474e0240949p-5;"
       "0x1.377ced916872ap+2 0x1.5b33333333332p+2 0x1.2c3976b13375p-5;"
       "0x1.5b33333333332p+2 0x1.7af1a9fbe76c8p+2 0x1.db573fdf23b4p-7;"},
      {"Max(b, a), Fine", [=] { return Max(b(), a(), fine); }, "100 pieces, fnv a76a025ba7c0da9e"},
      {"Min(a, b)", [=] { return Min(a(), b()); },
       "0x1.eb851eb851eb8p-5 0x1.c28f5c28f5c29p-3 0x1.6e02cfe497643p-7;"
       "0x1.c28f5c28f5c29p-3 0x1.4ed916872b021p-2 0x1.e4a3442fd237bp-7;"
       "0x1.4ed916872b021p-2 0x1.c28f5c28f5c29p-2 0x1.fda4b296b73c6p-6;"
       "0x1.c28f5c28f5c29p-2 0x1.1eb851eb851ecp-1 0x1.96948e803eb5dp-5;"
       "0x1.1eb851eb851ecp-1 0x1.851eb851eb852p-1 0x1.af4424af26ad6p-4;"
       "0x1.851eb851eb852p-1 0x1.35c28f5c28f5cp+0 0x1.0f8bf994d7015p-2;"
       "0x1.35c28f5c28f5cp+0 0x1.7333333333333p+0 0x1.0509937b9438dp-3;"
       "0x1.7333333333333p+0 0x1.9c28f5c28f5c3p+0 0x1.3bb5a0b83c7abp-4;"
       "0x1.9c28f5c28f5c3p+0 0x1.bae147ae147aep+0 0x1.b79b5828cab5ap-5;"
       "0x1.bae147ae147aep+0 0x1.ee147ae147ae1p+0 0x1.4dffa58aca716p-4;"
       "0x1.ee147ae147ae1p+0 0x1.07ae147ae147bp+1 0x1.86d784a4ec1ep-5;"
       "0x1.07ae147ae147bp+1 0x1.2147ae147ae14p+1 0x1.d08a4e69ecc6ap-5;"
       "0x1.2147ae147ae14p+1 0x1.3ae147ae147aep+1 0x1.3b280493e117dp-5;"
       "0x1.3ae147ae147aep+1 0x1.570a3d70a3d71p+1 0x1.9659e1038d10ep-6;"
       "0x1.570a3d70a3d71p+1 0x1.6666666666666p+1 0x1.d50a5a5ad94cdp-8;"},
      {"Min(a, b), Conserve", [=] { return Min(a(), b(), conserve); },
       "0x1.eb851eb851eb8p-5 0x1.c28f5c28f5c29p-3 0x1.7b0b59651f6p-7;"
       "0x1.c28f5c28f5c29p-3 0x1.4ed916872b021p-2 0x1.b9f1de991584p-7;"
       "0x1.4ed916872b021p-2 0x1.c28f5c28f5c29p-2 0x1.03deda610c48p-5;"
       "0x1.c28f5c28f5c29p-2 0x1.1e353f7ced916p-1 0x1.8ec995719513p-5;"
       "0x1.1e353f7ced916p-1 0x1.6c8b439581062p-1 0x1.47a045e3dd43p-4;"
       "0x1.6c8b439581062p-1 0x1.bfd44f3078264p-1 0x1.7d5f5a5e45d28p-4;"
       "0x1.bfd44f3078264p-1 0x1.285cd7b900aecp+0 0x1.5c0015294586p-3;"
       "0x1.285cd7b900aecp+0 0x1.68f5c28f5c28fp+0 0x1.184dba5c17c78p-3;"
       "0x1.68f5c28f5c28fp+0 0x1.a8f5c28f5c29p+0 0x1.ebf71d51bae9p-4;"
       "0x1.a8f5c28f5c29p+0 0x1.e898231bcb566p+0 0x1.aaa842c24809cp-4;"
       "0x1.e898231bcb566p+0 0x1.0bf258bf258bfp+1 0x1.0e721d8ba0e76p-4;"
       "0x1.0bf258bf258bfp+1 0x1.2666666666666p+1 0x1.c6dc8091dee78p-5;"
       "0x1.2666666666666p+1 0x1.40c30c30c30c4p+1 0x1.254efbe78de4ap-5;"
       "0x1.40c30c30c30c4p+1 0x1.5c09c09c09c0bp+1 0x1.58f5f31037b6p-6;"
       "0x1.5c09c09c09c0bp+1 0x1.7851eb851eb85p+1 0x1.ea37d3844f255p-8;"},
      {"Min(a, b), Fine", [=] { return Min(a(), b(), fine); }, "100 pieces, fnv 39f50beb7e38df43"},
      {"Max(U(0,1), 0.5)", [] { return Max(Uniform(0, 1), Uniform(0.5, 0.5)); },
       "0x1p-1 0x1p-1 0x1.0000000000002p-1;"
       "0x1p-1 0x1.1eb851eb851ecp-1 0x1.eb851eb851eb9p-5;"
       "0x1.1eb851eb851ecp-1 0x1.23d70a3d70a3dp-1 0x1.47ae147ae147bp-7;"
       "0x1.23d70a3d70a3dp-1 0x1.428f5c28f5c29p-1 0x1.eb851eb851eb9p-5;"
       "0x1.428f5c28f5c29p-1 0x1.5c28f5c28f5c3p-1 0x1.999999999999ap-5;"
       "0x1.5c28f5c28f5c3p-1 0x1.6147ae147ae14p-1 0x1.47ae147ae147bp-7;"
       "0x1.6147ae147ae14p-1 0x1.7ae147ae147aep-1 0x1.999999999999ap-5;"
       "0x1.7ae147ae147aep-1 0x1.8p-1 0x1.47ae147ae147bp-7;"
       "0x1.8p-1 0x1.999999999999ap-1 0x1.999999999999ap-5;"
       "0x1.999999999999ap-1 0x1.9eb851eb851ecp-1 0x1.47ae147ae147bp-7;"
       "0x1.9eb851eb851ecp-1 0x1.a3d70a3d70a3dp-1 0x1.47ae147ae147bp-7;"
       "0x1.a3d70a3d70a3dp-1 0x1.dc28f5c28f5c3p-1 0x1.c28f5c28f5c2ap-4;"
       "0x1.dc28f5c28f5c3p-1 0x1.e147ae147ae14p-1 0x1.47ae147ae147bp-7;"
       "0x1.e147ae147ae14p-1 0x1.e666666666666p-1 0x1.47ae147ae147bp-7;"
       "0x1.e666666666666p-1 0x1p+0 0x1.999999999999ap-5;"},
      {"Min(a, a), coarse segments",
       [=] {
         // The operand is combined with itself as if with an independent copy; otherwise the
         // minimum would just be the operand. The first recorded piece, [0.22, 0.44], shows it:
         // its probability is 0.0703, nearly twice the (0.44² - 0.22²) / 4 = 0.0363 that the sum
         // alone has there. The seven pieces use up the budget of 7 and add up to about 0.956, so
         // unlike under Conserve part of the mass is gone.
         return Min(a(), a(), Precision{7, 0.05, Reduction::Drop});
       },
       "0x1.c28f5c28f5c29p-3 0x1.c28f5c28f5c29p-2 0x1.201b460197044p-4;"
       "0x1.c28f5c28f5c29p-2 0x1.851eb851eb852p-1 0x1.62f4c1de5c41dp-3;"
       "0x1.851eb851eb852p-1 0x1.206d3a06d3a06p+0 0x1.0b52fabba7063p-2;"
       "0x1.206d3a06d3a06p+0 0x1.8p+0 0x1.c34832c4e62dcp-3;"
       "0x1.8p+0 0x1.c7ae147ae147bp+0 0x1.eacd35277f20ap-4;"
       "0x1.c7ae147ae147bp+0 0x1.07ae147ae147bp+1 0x1.4b44d84c31dd4p-4;"
       "0x1.07ae147ae147bp+1 0x1.2147ae147ae14p+1 0x1.e9f2778140ddep-6;"},
  };
  return cases;
}

// Runs the rows in table order and compares texts, not numbers, so there is no tolerance. A
// mismatch is reported and the loop goes on, which lets one run show all the rows that changed; an
// exception from a computation ends the test at that row.
void ExpectBits(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string actual = HexPieces(c.compute());
    // With this variable set, each actual text is also written to the file it names, as a line
    // with the row's name and a line with the result. The comparison below still runs, so a
    // recording run fails on the rows that differ.
    if (const char* path = std::getenv("DUBRIX_RECORD_BITS")) {
      // Append mode matters because the file is opened anew for each row and by each of the three
      // tests; opening it for writing would leave the last row alone. It also means that a second
      // run adds to the old contents, so start from an empty file. If the file can't be opened,
      // the row is compared but not recorded.
      if (std::FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n%s\n", c.name, actual.c_str());
        // Closing after each row puts its text in the file before the next computation starts, so
        // the rows recorded so far survive a crash in a later one.
        std::fclose(f);
      }
    }
    // One side is a std::string, so this compares characters. With two char pointers EXPECT_EQ
    // would compare addresses.
    EXPECT_EQ(actual, c.expected);
  }
}

// These rows name no Precision, so they also pin the settings that the operators, the template and
// the interval use by default. Changing a default shows up here.
TEST(PrecisionBitsTest, CombiningResultsKeepTheirBits) { ExpectBits(Cases()); }

TEST(PrecisionBitsTest, ConservingReductionKeepsItsBits) { ExpectBits(ConserveCases()); }

TEST(PrecisionBitsTest, MaxAndMinKeepTheirBits) { ExpectBits(MaxMinCases()); }

}  // namespace
