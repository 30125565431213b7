#include "dubrix/distribution/merge_queue.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "distribution/internal/merge_queue_layout.hpp"
#include "dubrix/xml/number_text.hpp"

#include "support/expect.hpp"
#include "support/rows.hpp"
#include "support/sanitizers.hpp"

namespace {

using Interval::RealInterval;
using Numeric_PUD::PriorityQueue;
using Numeric_PUD::RealPUD;

static_assert(!std::is_copy_constructible_v<PriorityQueue>);
static_assert(!std::is_copy_assignable_v<PriorityQueue>);
static_assert(!std::is_move_constructible_v<PriorityQueue>);

using dubrix_test::BitPiece;
using dubrix_test::KnownPiecesOf;
using dubrix_test::Make;
using dubrix_test::Piece;
using dubrix_test::PiecesOf;
using dubrix_test::Show;

TEST(MergeQueueTest, MergeErrorIsTheL1DistanceOfTheMergedDensity) {
  struct Case {
    std::string name;
    Piece a;
    Piece b;
    double error;
  };
  const Case cases[] = {
      {"touching, equal density", {0, 1, 0.5}, {1, 2, 0.5}, 0.0},
      {"touching, 0.9 and 0.1", {0, 1, 0.9}, {1, 2, 0.1}, 0.8},
      {"gap: 1/6 + 1/6 + 1/3", {0, 1, 0.5}, {2, 3, 0.5}, 2.0 / 3.0},
      {"overlap", {0, 2, 0.5}, {1, 3, 0.5}, -1.0},
      {"points apart: 2 (p1 + p2)", {1, 1, 0.25}, {4, 4, 0.5}, 1.5},
      {"NaN bound", {0, std::nan(""), 0.5}, {1, 2, 0.5}, -1.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(PriorityQueue::GetMergeError(c.a.lower, c.a.upper, c.a.prob, c.b.lower, c.b.upper,
                                             c.b.prob),
                c.error, 1e-15)
        << c.name;
  }
  // Two points at one position: 0/0.
  EXPECT_TRUE(std::isnan(PriorityQueue::GetMergeError(2, 2, 0.5, 2, 2, 0.5)));

  PriorityQueue::Entity e1, e2;
  e1.lowerBound = 0.0, e1.upperBound = 1.0, e1.prob = 0.9;
  e2.lowerBound = 1.0, e2.upperBound = 2.0, e2.prob = 0.1;
  EXPECT_NEAR(PriorityQueue::GetMergeError(&e1, &e2), 0.8, 1e-15);
  EXPECT_EQ(e1.action, 0);
}

TEST(MergeQueueTest, HeapIndexArithmetic) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  static_assert(PriorityQueue::Left(2) == 5 && PriorityQueue::Right(2) == 6);
  struct Case {
    std::int32_t pos;
    std::int32_t parent;
  };
  for (const Case& c : {Case{0, -1}, Case{1, 0}, Case{2, 0}, Case{6, 2}, Case{kMax, 1073741823},
                        Case{kMin, -1073741824}}) {
    EXPECT_EQ(PriorityQueue::Parent(c.pos), c.parent) << c.pos;
  }
  // The last indices whose children are in range, and the first ones whose are not.
  EXPECT_EQ(PriorityQueue::Left(1073741823), kMax);
  EXPECT_EQ(PriorityQueue::Right(1073741822), kMax - 1);
  EXPECT_EQ(PriorityQueue::Left(-1073741824), kMin + 1);
  EXPECT_THROW(PriorityQueue::Right(1073741823), std::overflow_error);
  dubrix_test::ExpectThrowMessage<std::overflow_error>(
      [] { PriorityQueue::Left(1100000001); },
      "Dubrix: PriorityQueue::Left: the child of index 1100000001 lies outside the 32-bit heap "
      "index");
  for (const std::int32_t pos : {1073741824, kMax, kMin}) {
    EXPECT_THROW(PriorityQueue::Left(pos), std::overflow_error) << pos;
    EXPECT_THROW(PriorityQueue::Right(pos), std::overflow_error) << pos;
  }
}

// The sift reads three levels per round and fetches the next round's three levels
// ahead; both are found by FirstDescendant, which must agree with the textbook
// children, and whose spans must hold everything the next round can read.
TEST(MergeQueueTest, SiftLayoutArithmetic) {
  using Numeric_PUD::internal::FirstDescendant;
  for (std::size_t at = 0; at < 3000; ++at) {
    std::size_t first = at;
    for (unsigned levels = 0; levels <= 6; ++levels) {
      ASSERT_EQ(FirstDescendant(at, levels), first) << at << ", " << levels << " levels";
      first = static_cast<std::size_t>(PriorityQueue::Left(static_cast<std::int32_t>(first)));
    }
    // A great-grandchild's levels 1 to 3 lie within levels 4 to 6 of `at`.
    for (std::size_t j = 0; j < 8; ++j) {
      const std::size_t h = FirstDescendant(at, 3) + j;
      for (unsigned k = 1; k <= 3; ++k) {
        EXPECT_GE(FirstDescendant(h, k), FirstDescendant(at, 3 + k));
        EXPECT_LE(FirstDescendant(h, k) + (std::size_t{1} << k),
                  FirstDescendant(at, 3 + k) + (std::size_t{1} << (3 + k)));
      }
    }
    // With key 7 at the start of a line of eight keys, the children, the grandchildren
    // and the great-grandchildren of any slot each share one line.
    const auto line = [](std::size_t i) { return (i + 1) / 8; };
    for (unsigned levels = 1; levels <= 3; ++levels) {
      const std::size_t begin = FirstDescendant(at, levels);
      EXPECT_EQ(line(begin), line(begin + (std::size_t{1} << levels) - 1)) << at;
    }
  }
}

TEST(MergeQueueTest, ReductionCases) {
  struct Case {
    std::string name;
    std::vector<Piece> input;
    std::int32_t size;
    std::vector<Piece> expected;
  };
  const Case cases[] = {
      {"empty, size 0", {}, 0, {}},
      {"empty, size 3", {}, 3, {}},
      {"one piece kept", {{0, 1, 0.7}}, 1, {{0, 1, 0.7}}},
      {"one piece removed", {{0, 1, 0.7}}, 0, {}},
      {"touching pieces merge", {{0, 1, 0.5}, {1, 2, 0.5}}, 1, {{0, 2, 1.0}}},
      // Both keys are 0.5 (removal); the first entity stays at the root.
      {"gap: the first of two equal keys goes", {{0, 1, 0.5}, {2, 3, 0.5}}, 1, {{2, 3, 0.5}}},
      {"overlap merges first", {{0, 2, 0.5}, {1, 3, 0.5}}, 1, {{0, 3, 1.0}}},
      {"cheap removal beats merge", {{0, 1, 0.9}, {1, 2, 0.1}}, 1, {{0, 1, 0.9}}},
      // Merge error |0.25 − 0.375| + |0.5 − 0.375| = 0.25 equals the removal cost.
      {"removal wins an equal cost", {{0, 1, 0.25}, {1, 2, 0.5}}, 1, {{1, 2, 0.5}}},
      {"points: the less probable goes", {{0, 0, 0.3}, {5, 5, 0.7}}, 1, {{5, 5, 0.7}}},
      {"points at one position: NaN merge cost, removal",
       {{1, 1, 0.4}, {1, 1, 0.6}},
       1,
       {{1, 1, 0.6}}},
      {"uniform quarters merge into one",
       {{0, 1, 0.25}, {1, 2, 0.25}, {2, 3, 0.25}, {3, 4, 0.25}},
       1,
       {{0, 4, 1.0}}},
      // The middle spike goes first. The first piece's merge cost is then taken across
      // the gap (0.6), so it is removed instead of merged (a stale 0.35 would merge).
      {"removal relinks neighbours", {{0, 1, 0.45}, {1, 2, 0.1}, {2, 3, 0.45}}, 1, {{2, 3, 0.45}}},
      {"size above the count pops nothing",
       {{0, 1, 0.5}, {3, 4, 0.5}},
       5,
       {{0, 1, 0.5}, {3, 4, 0.5}}},
  };
  for (const Case& c : cases) {
    PriorityQueue q(Make(c.input));
    EXPECT_EQ(q.Size(), static_cast<std::int32_t>(c.input.size()));
    const std::vector<Piece> got = KnownPiecesOf(q.GetRealPUDofSize(c.size));
    EXPECT_EQ(got, c.expected) << c.name << ": got " << Show(got);
  }
}

TEST(MergeQueueTest, FlagsAreNotCarried) {
  std::vector<RealPUD::_PUD> v{{RealInterval(), 1.0}};
  PriorityQueue q(RealPUD(v, true));
  const RealPUD r = q.GetRealPUDofSize(1);
  EXPECT_EQ(KnownPiecesOf(r), (std::vector<Piece>{{0, 0, 1.0}}));
}

// Pieces far apart always go by removal, so the keys are the probabilities and the
// heap's shape decides among equal ones.
TEST(MergeQueueTest, EqualChildrenLetTheLeftOneRise) {
  PriorityQueue q(Make({{0, 1, 0.1}, {10, 11, 0.3}, {20, 21, 0.3}, {30, 31, 0.5}}));
  testing::internal::CaptureStdout();
  q.PrintVector();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "0\t1\t0.1\n10\t11\t0.3\n20\t21\t0.3\n30\t31\t0.5\n\n");
  q.Pop();  // removes [0, 1]; [30, 31] sinks below the left 0.3
  testing::internal::CaptureStdout();
  q.PrintVector();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "10\t11\t0.3\n30\t31\t0.5\n20\t21\t0.3\n\n");
  EXPECT_EQ(KnownPiecesOf(q.GetRealPUDofSize(2)),
            (std::vector<Piece>{{20, 21, 0.3}, {30, 31, 0.5}}));
}

// Pieces handed over one by one, with room to spare, build the very heap the
// distribution of those pieces builds: same slots, same pops. Ties, a gap and a point.
TEST(MergeQueueTest, HandedOverPiecesBuildTheSameQueue) {
  const RealPUD rp = Make({{0, 1, 0.1}, {1, 2, 0.1}, {3, 3, 0.3}, {4, 5, 0.3}, {5, 7, 0.2}});
  PriorityQueue from_rp(rp);
  PriorityQueue handed(rp.pieces.size() + 3, [&rp](auto add) {
    for (const RealPUD::_PUD& p : rp.pieces)
      add(p.ri.getlowerBound(), p.ri.getupperBound(), p.prob);
  });
  ASSERT_EQ(handed.Size(), from_rp.Size());
  for (const PriorityQueue* q : {&from_rp, &handed}) {
    testing::internal::CaptureStdout();
    q->PrintVector();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "0\t1\t0\n1\t2\t0.1\n3\t3\t0.3\n4\t5\t0.266667\n5\t7\t0.2\n\n");
  }
  from_rp.Pop();
  handed.Pop();
  EXPECT_EQ(KnownPiecesOf(handed.GetRealPUDofSize(2)), KnownPiecesOf(from_rp.GetRealPUDofSize(2)));

  PriorityQueue none(4, [](auto) {});
  EXPECT_EQ(none.Size(), 0);
  EXPECT_TRUE(none.GetRealPUD().pieces.empty());
}

TEST(MergeQueueTest, PrintVectorOfAnEmptyQueueIsOneEmptyLine) {
  PriorityQueue q(Make({}));
  testing::internal::CaptureStdout();
  q.PrintVector();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n");
}

TEST(MergeQueueTest, CallerLimitsAreChecked) {
  PriorityQueue q(Make({{0, 1, 1.0}}));
  try {
    q.GetRealPUDofSize(-3);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("GetRealPUDofSize: size -3 is negative"),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(q.Size(), 1);
  q.Pop();
  EXPECT_EQ(q.Size(), 0);
  EXPECT_THROW(q.Pop(), std::out_of_range);
  EXPECT_TRUE(q.GetRealPUD().pieces.empty());

  // A producer that hands over more pieces than it announced is refused before
  // anything is written past the announced capacity.
  auto three = [](auto add) {
    for (int i = 0; i < 3; ++i) add(i, i + 1.0, 0.25);
  };
  EXPECT_THROW(PriorityQueue(2, three), std::out_of_range);
}

// The reduction against a plain list that scans for the cheapest action each step.
// With random probabilities and positions no two keys tie, so the heap must pop
// exactly the same sequence.
std::vector<Piece> ReduceByScan(std::vector<Piece> v, std::size_t size) {
  auto merge = [&](std::size_t i) {
    if (i + 1 == v.size()) return 2.0;
    return PriorityQueue::GetMergeError(v[i].lower, v[i].upper, v[i].prob, v[i + 1].lower,
                                        v[i + 1].upper, v[i + 1].prob);
  };
  while (v.size() > size) {
    std::size_t best = 0;
    double best_key = 0.0;
    bool best_merge = false;
    for (std::size_t i = 0; i < v.size(); ++i) {
      const double m = merge(i);
      const bool do_merge = v[i].prob > m;
      const double key = do_merge ? m : v[i].prob;
      if (i == 0 || key < best_key) best = i, best_key = key, best_merge = do_merge;
    }
    if (best_merge) {
      v[best].upper = v[best + 1].upper;
      v[best].prob = v[best].prob + v[best + 1].prob;
      v.erase(v.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    } else {
      v.erase(v.begin() + static_cast<std::ptrdiff_t>(best));
    }
  }
  return v;
}

TEST(MergeQueueTest, MatchesAScanOfTheCheapestAction) {
  std::mt19937_64 rng(12345);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int round = 0; round < 20; ++round) {
    std::vector<Piece> pieces;
    double x = 0.0;
    const int n = 50 + 37 * round;
    for (int i = 0; i < n; ++i) {
      if (unit(rng) < 0.3) x += unit(rng);  // sometimes a gap
      const double w = 0.01 + unit(rng);
      pieces.push_back({x, x + w, unit(rng) / n});
      x += w;
    }
    for (std::size_t size : {std::size_t{15}, std::size_t{1}, std::size_t{0}}) {
      PriorityQueue q(Make(pieces));
      EXPECT_EQ(KnownPiecesOf(q.GetRealPUDofSize(static_cast<std::int32_t>(size))),
                ReduceByScan(pieces, size))
          << "round " << round << ", size " << size;
    }
  }
}

// The queue as its rules read, one exchange at a time and nothing else: a vector of
// entities in the heap, an index per entity, Up past strictly larger parents, Down
// past strictly smaller children with the left of equal ones. The library's queue
// has to end in the very same heap, ties and NaN keys included.
class TextbookQueue {
 public:
  explicit TextbookQueue(const std::vector<BitPiece>& pieces) {
    const int n = static_cast<int>(pieces.size());
    for (int i = 0; i < n; ++i) {
      entities_.push_back({pieces[i].lower, pieces[i].upper, pieces[i].prob, i + 1 < n ? i + 1 : -1,
                           i - 1, 0, 0.0, false});
    }
    head_ = n > 0 ? 0 : -1;
    for (int i = 0; i < n; ++i) {
      SetKey(i);
      heap_.push_back(i);
      entities_[i].pos = i;
      Up(i);
    }
  }

  std::size_t Size() const { return heap_.size(); }

  void Pop() {
    const int t = heap_[0];
    Entity& e = entities_[t];
    if (e.merge) {
      const int s = e.next;
      e.upper = entities_[s].upper;
      e.prob = e.prob + entities_[s].prob;
      e.next = entities_[s].next;
      if (e.next != -1) entities_[e.next].prev = t;
      RemoveSlot(entities_[s].pos);
      if (e.prev != -1) Rekey(e.prev);
      Rekey(t);
    } else {
      const int p = e.prev, s = e.next;
      if (p != -1) {
        entities_[p].next = s;
      } else if (t == head_) {
        head_ = s;
      }
      if (s != -1) entities_[s].prev = p;
      RemoveSlot(0);
      if (p != -1) Rekey(p);
    }
  }

  std::vector<BitPiece> Pieces() const {
    std::vector<BitPiece> out;
    for (int e = head_; e != -1; e = entities_[e].next) {
      out.push_back({entities_[e].lower, entities_[e].upper, entities_[e].prob});
    }
    return out;
  }

  // What PrintVector writes for this heap.
  std::string Printed() const {
    std::ostringstream out;
    for (const int e : heap_) {
      out << Dubrix::Xml::FormatDouble(entities_[e].lower) << '\t'
          << Dubrix::Xml::FormatDouble(entities_[e].upper) << '\t'
          << Dubrix::Xml::FormatDouble(entities_[e].key) << '\n';
    }
    out << '\n';
    return out.str();
  }

 private:
  struct Entity {
    double lower, upper, prob;
    int next, prev, pos;
    double key;
    bool merge;
  };

  void SetKey(int i) {
    Entity& e = entities_[i];
    double error1 = 2.0;
    if (e.next != -1) {
      const Entity& y = entities_[e.next];
      error1 = PriorityQueue::GetMergeError(e.lower, e.upper, e.prob, y.lower, y.upper, y.prob);
    }
    e.merge = e.next != -1 && e.prob > error1;
    e.key = e.merge ? error1 : e.prob;
  }
  double Key(int at) const { return entities_[heap_[at]].key; }
  void Exchange(int a, int b) {
    std::swap(heap_[a], heap_[b]);
    entities_[heap_[a]].pos = a;
    entities_[heap_[b]].pos = b;
  }
  void Up(int at) {
    while (at > 0 && Key(at) < Key((at - 1) / 2)) {
      Exchange(at, (at - 1) / 2);
      at = (at - 1) / 2;
    }
  }
  void Down(int at) {
    const int n = static_cast<int>(heap_.size());
    for (;;) {
      int child = 2 * at + 1;
      if (child >= n) return;
      if (child + 1 < n && Key(child + 1) < Key(child)) ++child;
      if (!(Key(at) > Key(child))) return;
      Exchange(at, child);
      at = child;
    }
  }
  void Fix(int at) {
    if (at > 0 && Key(at) < Key((at - 1) / 2)) {
      Up(at);
    } else {
      Down(at);
    }
  }
  void RemoveSlot(int at) {
    const int last = static_cast<int>(heap_.size()) - 1;
    if (at != last) {
      heap_[at] = heap_[last];
      entities_[heap_[at]].pos = at;
    }
    heap_.pop_back();
    if (at != last) Fix(at);
  }
  void Rekey(int e) {
    SetKey(e);
    Fix(entities_[e].pos);
  }

  std::vector<Entity> entities_;
  std::vector<int> heap_;
  int head_ = -1;
};

std::string PrintedBy(const PriorityQueue& q) {
  std::ostringstream out;
  std::streambuf* const previous = std::cout.rdbuf(out.rdbuf());
  q.PrintVector();
  std::cout.rdbuf(previous);
  return out.str();
}

// Rows of few distinct widths and probabilities (so that keys tie all the time),
// with gaps, points (whose merge errors are NaN), and in `odd` rounds negative and
// NaN probabilities.
std::vector<BitPiece> TiedRows(std::mt19937_64& rng, int n, bool odd) {
  std::vector<BitPiece> rows;
  double x = 0.0;
  for (int i = 0; i < n; ++i) {
    if (rng() % 8 == 0) x += 0.5;
    const double w = rng() % 5 == 0 ? 0.0 : 0.25 * static_cast<double>(1 + rng() % 3);
    double p = static_cast<double>(1 + rng() % 3) / 64.0;
    if (odd && rng() % 25 == 0) p = -p;
    if (odd && rng() % 97 == 0) p = std::nan("");
    rows.push_back({x, x + w, p});
    x += w;
  }
  return rows;
}

TEST(MergeQueueTest, EndsInTheHeapTheRulesBuild) {
  std::mt19937_64 rng(2026);
  // Small queues: the whole heap after every pop.
  for (int round = 0; round < 40; ++round) {
    const std::vector<BitPiece> rows = TiedRows(rng, 1 + round * 3, round % 2 == 1);
    PriorityQueue q(Make(rows));
    TextbookQueue model(rows);
    while (model.Size() > 0) {
      ASSERT_EQ(PrintedBy(q), model.Printed()) << "round " << round << ", size " << model.Size();
      ASSERT_EQ(PiecesOf<BitPiece>(q.GetRealPUD()), model.Pieces()) << "round " << round;
      q.Pop();
      model.Pop();
    }
  }
  // Large queues, down to 15 pieces: the deep sifts, long stretches of popped pieces
  // between neighbours across words and levels of the bits that say which are left,
  // and, from about 105,000 pieces, a block of memory of its own.
  for (const int n : {5'000, 40'000, 120'000}) {
    for (const bool odd : {false, true}) {
      const std::vector<BitPiece> rows = TiedRows(rng, n, odd);
      TextbookQueue model(rows);
      while (model.Size() > 15) model.Pop();
      EXPECT_EQ(PiecesOf<BitPiece>(RealPUD::puds_num_in_bound(Make(rows))), model.Pieces())
          << n << " pieces";
      PriorityQueue q(Make(rows));
      q.GetRealPUDofSize(15);
      EXPECT_EQ(PrintedBy(q), model.Printed()) << n << " pieces";
    }
  }
}

// The header's figure: 40 bytes a piece (and an eighth of a byte for the bits that say
// which pieces are left) in one block, which a queue of a million pieces maps on its
// own, aligned inside the mapping to a huge page of 2 MB. (Not under AddressSanitizer,
// which maps memory of its own as the process runs.)
TEST(MergeQueueTest, APieceTakesFortyBytes) {
#if defined(DUBRIX_TEST_ADDRESS_SANITIZER) || !defined(__linux__)
  GTEST_SKIP() << "needs the process's mapped size, which AddressSanitizer changes";
#else
  const auto mapped_bytes = [] {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("VmSize:", 0) == 0) return std::stod(line.substr(7)) * 1024;
    }
    return 0.0;
  };
  constexpr std::size_t kPieces = 1'000'000;
  const double before = mapped_bytes();
  PriorityQueue q(kPieces, [](auto add) {
    for (std::size_t i = 0; i < kPieces; ++i) add(i, i + 1.0, 1.0);
  });
  const double grew = mapped_bytes() - before;
  EXPECT_GE(grew, 40.0 * kPieces);
  EXPECT_LE(grew, 40.125 * kPieces + (2 << 20) + 4096);
  q.GetRealPUDofSize(15);
#endif
}

}  // namespace
