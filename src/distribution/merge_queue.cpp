// PriorityQueue: the heap, the linked list and the reduction step.
#include "dubrix/distribution/merge_queue.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <limits>
#include <memory>
#include <string>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "detail/checks.hpp"
#include "distribution/internal/merge_queue_layout.hpp"
#include "dubrix/xml/number_text.hpp"

namespace Numeric_PUD {

namespace {

using internal::ChooseAction;
using internal::FirstDescendant;
using internal::RightIsSmaller;
using internal::SiblingChoices;

constexpr std::size_t kLine = 64;

// Fetch every cache line of p[0 … count).
template <class T>
inline void PrefetchSpan(const T* p, std::size_t count) noexcept {
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(p) & ~(std::uintptr_t{kLine} - 1);
  const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(p + count) - 1;
  for (std::uintptr_t line = first; line <= last; line += kLine) {
    __builtin_prefetch(reinterpret_cast<const void*>(line));
  }
}

// The merge error of [x1, y1] (p1) followed by [x2, y2] (p2): the L1 distance to the
// uniform piece [x1, y2] carrying p1 + p2, term by term.
inline double MergeError(double x1, double y1, double p1, double x2, double y2,
                         double p2) noexcept {
  const double W = y2 - x1;
  const double P = p1 + p2;
  if (y1 == x2) {
    return std::abs(p1 - P * (y1 - x1) / W) + std::abs(p2 - P * (y2 - x2) / W);
  }
  if (y1 < x2) {
    return std::abs(p1 - P * (y1 - x1) / W) + std::abs(p2 - P * (y2 - x2) / W) + P * (x2 - y1) / W;
  }
  return -1.0;
}

}  // namespace

double PriorityQueue::GetMergeError(double x1, double y1, double p1, double x2, double y2,
                                    double p2) noexcept {
  return MergeError(x1, y1, p1, x2, y2, p2);
}

double PriorityQueue::GetMergeError(const Entity* en1, const Entity* en2) noexcept {
  return MergeError(en1->lowerBound, en1->upperBound, en1->prob, en2->lowerBound, en2->upperBound,
                    en2->prob);
}

PriorityQueue::PriorityQueue(const RealPUD& rp) {
  const std::vector<RealPUD::_PUD>& pieces = rp.pieces;
  Allocate(pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const RealPUD::_PUD& piece = pieces[i];
    pieces_[i] = {piece.ri.getlowerBound(), piece.ri.getupperBound(), piece.prob};
  }
  Build(pieces.size());
}

void PriorityQueue::ThrowOverCapacity(std::size_t capacity) {
  Dubrix::detail::ThrowOutOfRange(
      "PriorityQueue", "more pieces handed over than the capacity " + std::to_string(capacity));
}

void PriorityQueue::ThrowIndexOverflow(const char* helper, std::int32_t pos) {
  Dubrix::detail::ThrowOverflow(
      std::string("PriorityQueue::") + helper,
      "the child of index " + std::to_string(pos) + " lies outside the 32-bit heap index");
}

void PriorityQueue::BlockDeleter::operator()(std::byte* block) const noexcept {
#if defined(__linux__)
  if (mapped != 0) {
    munmap(block, mapped);
    return;
  }
#endif
  delete[] block;
}

void PriorityQueue::Allocate(std::size_t capacity) {
  if (capacity > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    Dubrix::detail::ThrowOverflow(
        "PriorityQueue", std::to_string(capacity) + " pieces exceed the 32-bit heap index");
  }
  if (capacity == 0) return;
  // One block for the four arrays: a reduction allocates once, and (below the size
  // mapped on its own, see below) a block freed and asked for again by the next
  // reduction of a similar size is reused by the allocator instead of being returned
  // to the system and faulted in page by page.
  const std::size_t key_bytes = (capacity + 2) * sizeof(double);
  const std::size_t slot_bytes = capacity * sizeof(std::uint32_t);
  const std::size_t piece_bytes = capacity * sizeof(Piece);
  const std::size_t present_bytes = Present::WordsFor(capacity) * sizeof(std::uint64_t);
  const std::size_t bytes =
      kLine + key_bytes + 2 * slot_bytes + kLine + piece_bytes + present_bytes;
  // A queue of many megabytes is reached at random, one page after another: on huge
  // pages its address translations stay cached. Such a block is mapped from the
  // system on its own (so that the hint below concerns nothing else, and the memory
  // goes back when the queue ends), aligned to a huge page inside the mapping, and the
  // system is asked (not required) to back it with huge pages.
  constexpr std::size_t kHuge = std::size_t{2} << 20;
  const auto align = [](std::byte* p, std::size_t offset, std::size_t to) {
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(p) + offset;
    return p + (to - at % to) % to;
  };
  std::byte* base = nullptr;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (bytes >= 2 * kHuge) {
    const std::size_t mapped = bytes + kHuge;
    void* const p =
        mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
      storage_ = std::unique_ptr<std::byte[], BlockDeleter>(static_cast<std::byte*>(p),
                                                            BlockDeleter{mapped});
      base = align(storage_.get(), 0, kHuge);
      madvise(base, bytes, MADV_HUGEPAGE);  // only a hint: refused, the block works as it is
    }
  }
#endif
  if (base == nullptr) {
    storage_ = std::unique_ptr<std::byte[], BlockDeleter>(new std::byte[bytes]);
    base = storage_.get();
  }
  // Key 7 starts a cache line: the two children of any slot then share 16 bytes of
  // one line, its four grandchildren 32 bytes, its eight great-grandchildren a line.
  std::byte* const keys = align(base, 7 * sizeof(double), kLine);
  keys_ = reinterpret_cast<double*>(keys);
  slots_ = reinterpret_cast<std::uint32_t*>(keys + key_bytes);
  pos_ = slots_ + capacity;
  pieces_ = reinterpret_cast<Piece*>(align(keys + key_bytes + 2 * slot_bytes, 0, kLine));
  present_.level[0] = reinterpret_cast<std::uint64_t*>(pieces_ + capacity);
}

[[gnu::flatten]] void PriorityQueue::Build(std::size_t n) {
  if (keys_ == nullptr) return;  // capacity 0
  keys_[n] = kPastTheEnd;
  keys_[n + 1] = kPastTheEnd;
  if (n == 0) return;
  head = 0;
  present_.Fill(present_.level[0], n);
  // Every slot is filled first, then slots 0 … n − 1 rise in turn: Up(i) touches only
  // slots up to i, so this is the heap that inserting the entities one by one builds,
  // and the costs are computed in one loop that does not wait on the sifts.
  for (std::size_t i = 0; i < n; ++i) {
    const Piece& e = pieces_[i];
    double error1 = 2.0;
    if (i + 1 < n) {
      const Piece& after = pieces_[i + 1];
      error1 = MergeError(e.lowerBound, e.upperBound, e.prob, after.lowerBound, after.upperBound,
                          after.prob);
    }
    const internal::Action action = ChooseAction(e.prob, i + 1 < n, error1);
    keys_[i] = action.key;
    slots_[i] = static_cast<std::uint32_t>(i) | (action.merge ? kMergeBit : 0u);
  }
  for (std::size_t i = 0; i < n; ++i) {
    size_ = static_cast<std::uint32_t>(i + 1);
    Up(static_cast<std::uint32_t>(i));
  }
}

// Up and Down carry the moving slot along and write it once where it stops; the
// slots it passes shift by one level, exactly as a chain of exchanges would.
void PriorityQueue::Up(std::uint32_t pos) {
  const double key = keys_[pos];
  const std::uint32_t slot = slots_[pos];
  if (pos == 0) {
    pos_[EntityOf(slot)] = 0;
    return;
  }
  // The first step is taken or not without a branch on the comparison: whether a key
  // rises above its parent goes either way at random; rising further is rarer.
  {
    const std::uint32_t par = (pos - 1) / 2;
    const double above = keys_[par];
    const bool rises = key < above;
    const std::uint32_t stays = rises ? slots_[par] : slot;
    keys_[pos] = rises ? above : key;
    slots_[pos] = stays;
    pos_[EntityOf(stays)] = pos;
    if (!rises) return;
    pos = par;
  }
  while (pos > 0) {
    const std::uint32_t par = (pos - 1) / 2;
    const double above = keys_[par];
    if (!(key < above)) break;
    Place(pos, above, slots_[par]);
    pos = par;
  }
  Place(pos, key, slot);
}

// Below this slot the heap's lines are no longer likely to be in the nearer caches.
constexpr std::size_t kPrefetchFrom = 1024;
// Heaps larger than this no longer fit the nearer caches.
constexpr std::size_t kPrefetchPopFrom = std::size_t{1} << 17;

void PriorityQueue::Down(std::uint32_t pos) {
  const std::size_t size = size_;
  const double* const keys = keys_;
  const double key = keys[pos];
  const std::uint32_t slot = slots_[pos];
  std::size_t at = pos;
  // Three levels per round while all eight great-grandchildren exist: every sibling
  // choice of the three levels is made from one load of their lines, so the chain of
  // dependent loads is a third as long. The choices are combined in integer
  // arithmetic (a conditional would be a branch that goes either way at random), and
  // the slots move exactly as one level at a time would move them.
  while (FirstDescendant(at, 3) + 7 < size) {
    const std::size_t c0 = FirstDescendant(at, 1);
    const std::size_t g0 = FirstDescendant(at, 2);
    const std::size_t h0 = FirstDescendant(at, 3);
    // In a heap larger than the cache every round would wait for its own lines:
    // fetch the three levels the next round may read (levels 4 to 6 below this
    // slot, the descendants of all eight great-grandchildren) while this round
    // decides, keys and slots.
    if (at >= kPrefetchFrom && FirstDescendant(at, 5) + 31 < size) {
      for (unsigned level = 4; level <= 5; ++level) {
        PrefetchSpan(&keys[FirstDescendant(at, level)], std::size_t{1} << level);
        PrefetchSpan(&slots_[FirstDescendant(at, level)], std::size_t{1} << level);
      }
      if (FirstDescendant(at, 6) + 63 < size) {
        PrefetchSpan(&keys[FirstDescendant(at, 6)], 64);
        PrefetchSpan(&slots_[FirstDescendant(at, 6)], 64);
      }
    }
    const std::size_t c_rank = RightIsSmaller(keys, c0);  // 0 … 1
    const unsigned g_bits = SiblingChoices<2>(keys, g0);
    const unsigned h_bits = SiblingChoices<4>(keys, h0);
    const std::size_t g_rank = 2 * c_rank + ((g_bits >> c_rank) & 1u);  // 0 … 3
    const std::size_t c = c0 + c_rank;
    const std::size_t g = g0 + g_rank;
    const std::size_t h = h0 + 2 * g_rank + ((h_bits >> g_rank) & 1u);
    if (!(key > keys[c])) break;
    Place(at, keys[c], slots_[c]);
    // The root's entity is the next to be popped: fetch it, its successor and the heap
    // indices of its neighbours while the sift goes on.
    if (at == 0) {
      const std::uint32_t root = EntityOf(slots_[c]);
      __builtin_prefetch(&pieces_[root]);
      __builtin_prefetch(&pieces_[root] + 1);
      __builtin_prefetch(&pos_[root]);
    }
    at = c;
    if (!(key > keys[g])) break;
    Place(at, keys[g], slots_[g]);
    at = g;
    if (!(key > keys[h])) break;
    Place(at, keys[h], slots_[h]);
    at = h;
  }
  // The last levels, one at a time. A child index beyond the heap reads the key +inf
  // kept in the two slots just past its end, which no key sinks below: whether a slot
  // near the bottom has one child, two or none goes either way at random, and is no
  // branch here.
  for (;;) {
    const std::size_t left = std::min<std::size_t>(FirstDescendant(at, 1), size);
    const std::size_t child = left + RightIsSmaller(keys, left);
    if (!(key > keys[child])) break;
    Place(at, keys[child], slots_[child]);
    at = child;
  }
  Place(at, key, slot);
}

void PriorityQueue::Fix(std::uint32_t pos) {
  if (pos > 0 && keys_[pos] < keys_[(pos - 1) / 2]) {
    Up(pos);
  } else {
    Down(pos);
  }
}

void PriorityQueue::RemoveSlot(std::uint32_t pos) {
  const std::uint32_t last = --size_;
  const double key = keys_[last];
  const std::uint32_t slot = slots_[last];
  keys_[last] = kPastTheEnd;
  if (pos != last) {
    Place(pos, key, slot);
    Fix(pos);
  }
}

std::size_t PriorityQueue::Present::WordsFor(std::size_t capacity) noexcept {
  std::size_t total = 1;  // level 0's word of zeros
  for (std::size_t bits = capacity;; bits = Words(bits)) {
    total += Words(bits);
    if (Words(bits) <= 1) return total;
  }
}

void PriorityQueue::Present::Fill(std::uint64_t* storage, std::size_t n) noexcept {
  levels = 0;
  for (std::size_t bits = n;; bits = Words(bits)) {
    level[levels] = storage;
    words[levels] = Words(bits);
    // Every bit below `bits` set: all of a full word, the low bits of the last.
    for (std::size_t w = 0; w < words[levels]; ++w) {
      const std::size_t left = bits - 64 * w;
      storage[w] = left >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << left) - 1;
    }
    storage += words[levels];
    if (levels == 0) *storage++ = 0;
    ++levels;
    if (words[levels - 1] <= 1) return;
  }
}

void PriorityQueue::Present::EraseAbove(std::size_t w) noexcept {
  for (unsigned k = 1; k < levels; ++k) {
    std::uint64_t& word = level[k][w / 64];
    word &= ~(std::uint64_t{1} << (w % 64));
    if (word != 0) return;
    w /= 64;
  }
}

std::uint32_t PriorityQueue::Present::AfterWord(std::size_t w) const noexcept {
  // Up while the words after hold nothing, then down by the lowest bits.
  std::size_t at = w + 1;  // a bit of level k, a word of level k − 1
  unsigned k = 1;
  for (;; ++k) {
    if (k >= levels || at / 64 >= words[k]) return kNone;
    const std::uint64_t rest = level[k][at / 64] & (~std::uint64_t{0} << (at % 64));
    if (rest != 0) {
      at = at / 64 * 64 + static_cast<std::size_t>(std::countr_zero(rest));
      break;
    }
    at = at / 64 + 1;
  }
  while (k-- > 0) at = at * 64 + static_cast<std::size_t>(std::countr_zero(level[k][at]));
  return static_cast<std::uint32_t>(at);
}

std::uint32_t PriorityQueue::Present::BeforeWord(std::size_t w) const noexcept {
  // Up while the words before hold nothing, then down by the highest bits.
  if (w == 0) return kNone;
  std::size_t at = w - 1;  // a bit of level k, a word of level k − 1
  unsigned k = 1;
  for (;; ++k) {
    if (k >= levels) return kNone;
    const unsigned bit = at % 64;
    const std::uint64_t upto =
        level[k][at / 64] & (bit == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << bit) - 1);
    if (upto != 0) {
      at = at / 64 * 64 + 63 - static_cast<std::size_t>(std::countl_zero(upto));
      break;
    }
    if (at < 64) return kNone;
    at = at / 64 - 1;
  }
  while (k-- > 0) at = at * 64 + 63 - static_cast<std::size_t>(std::countl_zero(level[k][at]));
  return static_cast<std::uint32_t>(at);
}

void PriorityQueue::Rekey(std::uint32_t e, std::uint32_t next) {
  const Piece& x = pieces_[e];
  double error1 = 2.0;
  if (next != kNone) {
    const Piece& y = pieces_[next];
    error1 = MergeError(x.lowerBound, x.upperBound, x.prob, y.lowerBound, y.upperBound, y.prob);
  }
  const internal::Action action = ChooseAction(x.prob, next != kNone, error1);
  const std::uint32_t at = pos_[e];
  keys_[at] = action.key;
  slots_[at] = e | (action.merge ? kMergeBit : 0u);
  Fix(at);
}

[[gnu::flatten]] void PriorityQueue::Pop() {
  if (size_ == 0) {
    Dubrix::detail::ThrowOutOfRange("PriorityQueue::Pop", "the queue is empty (size 0)");
  }
  const std::uint32_t ti = EntityOf(slots_[0]);
  Piece& t = pieces_[ti];
  const std::uint32_t p = present_.Before(ti);
  const std::uint32_t si = present_.After(ti);
  const bool merge = (slots_[0] & kMergeBit) != 0;
  // In a heap larger than the cache the slots a step sifts would be fetched one after
  // the other: fetch, for the predecessor (rekeyed after the sift that comes first)
  // and for a merged successor (whose slot is taken out), the key, its parent's key
  // and its children's keys, and the slot and piece, all at once now.
  if (size_ > kPrefetchPopFrom) {
    for (const std::uint32_t e : {p, merge ? si : kNone}) {
      if (e == kNone) continue;
      const std::uint32_t at = pos_[e];
      __builtin_prefetch(&keys_[at]);
      __builtin_prefetch(&keys_[at > 0 ? (at - 1) / 2 : 0]);
      __builtin_prefetch(&keys_[std::min<std::size_t>(FirstDescendant(at, 1), size_ - 1)]);
      __builtin_prefetch(&slots_[at]);
      __builtin_prefetch(&pieces_[e]);
    }
  }
  if (merge) {
    // Merge t with its successor s; s leaves the heap. Merging is only ever chosen
    // where there is a successor.
    const Piece& s = pieces_[si];
    t.upperBound = s.upperBound;
    t.prob = t.prob + s.prob;
    const std::uint32_t after = present_.After(si);
    RemoveSlot(pos_[si]);
    present_.Erase(si);
    if (p != kNone) Rekey(p, ti);
    Rekey(ti, after);
  } else {
    // Remove t; its probability is dropped and its neighbours become adjacent.
    if (p == kNone) head = si;
    RemoveSlot(0);
    present_.Erase(ti);
    if (p != kNone) Rekey(p, si);
  }
}

RealPUD PriorityQueue::GetRealPUD() const {
  std::vector<RealPUD::_PUD> pieces;
  pieces.reserve(size_);
  for (std::uint32_t e = head; e != kNone; e = present_.After(e)) {
    const Piece& x = pieces_[e];
    pieces.push_back({Interval::RealInterval(x.lowerBound, x.upperBound, false), x.prob});
  }
  return RealPUD(std::move(pieces), false);
}

RealPUD PriorityQueue::GetRealPUDofSize(std::int32_t size) {
  Dubrix::detail::CheckNonNegative("PriorityQueue::GetRealPUDofSize", "size", size);
  while (size < Size()) Pop();
  return GetRealPUD();
}

void PriorityQueue::PrintVector() const {
  for (std::uint32_t i = 0; i < size_; ++i) {
    const Piece& e = pieces_[EntityOf(slots_[i])];
    std::cout << Dubrix::Xml::FormatDouble(e.lowerBound) << '\t'
              << Dubrix::Xml::FormatDouble(e.upperBound) << '\t'
              << Dubrix::Xml::FormatDouble(keys_[i]) << std::endl;
  }
  std::cout << std::endl;
}

}  // namespace Numeric_PUD
