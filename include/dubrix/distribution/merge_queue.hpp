// PriorityQueue: reduces a real distribution to fewer pieces at the least L1 cost.
//
// Every current piece is an Entity. Each entity knows the cost of its two possible
// simplifications: removing the piece (its probability is lost) or merging it with
// the following piece into one uniform piece over both (and any gap between them).
// The entities form a binary min-heap keyed by the cheaper of the two costs and, at
// the same time, a list in piece order, so each reduction step finds the cheapest
// action at the root and the neighbours it affects in a few word operations, and
// repositions them in O(log N) through the heap index every entity keeps.
//
//   Numeric_PUD::PriorityQueue q(rp);              // rp: ascending, 1000 pieces
//   Numeric_PUD::RealPUD r = q.GetRealPUDofSize(15);  // the 15 pieces left
//
// Ties are decided by the heap's shape: removal wins a cost equal to the merge cost,
// a sift moves an entity only past a strictly larger key, and of two equal children
// the left one rises. Costs that are NaN (two points at one position) never win.
// The queue owns its entities, kept internally as compact arrays indexed by piece
// number (the Entity record below is their public form), 40 bytes per piece in one
// allocation; from 4 MB on (about 105,000 pieces) that block is mapped from the system
// on its own and, on Linux, the system is asked to back it with huge pages. The queue
// can be neither copied nor moved.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "dubrix/distribution/real_pud.hpp"

namespace Numeric_PUD {

class PriorityQueue {
 public:
  // Entity: one current piece, linked to its neighbours and placed in the heap; the
  // record GetMergeError(en1, en2) reads.
  struct Entity {
    double upperBound = 0.0;
    double lowerBound = 0.0;
    double prob = 0.0;
    Entity* next = nullptr;  // the following piece; null for the last
    Entity* prev = nullptr;  // the preceding piece; null for the first
    // error[0]: cost of removing the piece (its prob); error[1]: cost of merging it
    // with `next`, 2.0 when there is none.
    double error[2] = {0.0, 0.0};
    std::int32_t pos = 0;     // index in the heap
    std::int32_t action = 0;  // 1 when merging is strictly cheaper than removing

    // getError: the heap key, the cost of the cheaper action.
    double getError() const noexcept { return error[action]; }
  };

  // One entity per piece of `rp`, in stored order (not sorted); the unknown flags of
  // the distribution and of its intervals are not carried. More pieces than a 32-bit
  // heap index holds throws std::overflow_error.
  explicit PriorityQueue(const RealPUD& rp);
  // The same queue for pieces that are not held in a RealPUD: emit(add) calls
  // add(lower, upper, prob) once per piece, in the order the pieces follow each other,
  // at most `capacity` times (a further call throws std::out_of_range); a capacity
  // beyond the 32-bit heap index throws std::overflow_error. Producers of many pieces
  // (accumulation) hand them over this way instead of building a distribution only to have it
  // copied and dropped.
  template <class Emit>
  PriorityQueue(std::size_t capacity, Emit&& emit) {
    Allocate(capacity);
    std::size_t n = 0;
    emit([this, &n, capacity](double lower, double upper, double prob) {
      if (n == capacity) ThrowOverCapacity(capacity);
      pieces_[n++] = {lower, upper, prob};
    });
    Build(n);
  }
  PriorityQueue(const PriorityQueue&) = delete;
  PriorityQueue& operator=(const PriorityQueue&) = delete;
  ~PriorityQueue() = default;

  // Size: the number of pieces the queue holds now.
  std::int32_t Size() const noexcept { return static_cast<std::int32_t>(size_); }

  // Pop applies the cheapest action (at the root): Size() falls by one. A removed
  // piece's probability is lost; a merged piece spans both pieces and adds their
  // probabilities. Throws std::out_of_range on an empty queue.
  void Pop();

  // GetRealPUD: the current pieces in list order as a known distribution, intervals
  // known; the queue is unchanged.
  RealPUD GetRealPUD() const;

  // GetRealPUDofSize pops until at most `size` pieces remain, then GetRealPUD().
  // A negative size throws std::invalid_argument and pops nothing.
  RealPUD GetRealPUDofSize(std::int32_t size);

  // PrintVector writes one line per heap slot, in heap order, to std::cout:
  // "<lowerBound>\t<upperBound>\t<getError()>" (six significant digits), then one
  // empty line.
  void PrintVector() const;

  // GetMergeError: the L1 distance between the densities of [x1, y1] carrying p1 and
  // [x2, y2] carrying p2 (the first preceding the second) and of the one uniform
  // piece [x1, y2] carrying p1 + p2. Overlapping pieces, or bounds that do not
  // compare, give −1.0; two points at one position give NaN.
  static double GetMergeError(double x1, double y1, double p1, double x2, double y2,
                              double p2) noexcept;
  // GetMergeError(en1, en2): the same for the pieces of two entities; both must be
  // non-null.
  static double GetMergeError(const Entity* en1, const Entity* en2) noexcept;

  // Heap index arithmetic, root at 0, computed in 64 bits. Parent(pos) is
  // (pos + 1) / 2 − 1, which fits for every pos (Parent(0) is −1). Left(pos) is
  // 2·pos + 1 and Right(pos) 2·pos + 2; a result outside the 32-bit range (Left from
  // pos 1,073,741,824 on, Right from 1,073,741,823 on, either below −1,073,741,824)
  // throws std::overflow_error naming the helper and pos.
  static constexpr std::int32_t Parent(std::int32_t pos) noexcept {
    return static_cast<std::int32_t>((std::int64_t{pos} + 1) / 2 - 1);
  }
  static constexpr std::int32_t Left(std::int32_t pos) { return Child(pos, 1, "Left"); }
  static constexpr std::int32_t Right(std::int32_t pos) { return Child(pos, 2, "Right"); }

 private:
  static constexpr std::int32_t Child(std::int32_t pos, std::int32_t which, const char* helper) {
    const std::int64_t child = 2 * std::int64_t{pos} + which;
    if (child > std::numeric_limits<std::int32_t>::max() ||
        child < std::numeric_limits<std::int32_t>::min()) {
      ThrowIndexOverflow(helper, pos);
    }
    return static_cast<std::int32_t>(child);
  }
  [[noreturn]] static void ThrowIndexOverflow(const char* helper, std::int32_t pos);

  // An entity is its piece number; kNone stands for the null link.
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  // The heap is two parallel arrays: the keys, which a sift compares, and the slots,
  // which say whose key it is. A slot is the entity's number with kMergeBit set when
  // its action is merging. Keeping the keys apart packs eight to a cache line, so a
  // sift reads three levels from three lines and the keys of a large heap stay in
  // the cache. Key and slot are rewritten whenever the entity's errors change.
  static constexpr std::uint32_t kMergeBit = 0x80000000u;
  // keys_[size_] and keys_[size_ + 1] always hold this: a sift reads it for a child
  // the heap does not have.
  static constexpr double kPastTheEnd = std::numeric_limits<double>::infinity();
  static constexpr std::uint32_t EntityOf(std::uint32_t slot) noexcept { return slot & ~kMergeBit; }
  // What a reduction step reads of an entity: its piece. error[0] is always prob, and
  // error[1] is only ever needed for the key and action kept in the heap.
  //
  // The links are implicit: entities are numbered in piece order and a step only ever
  // takes entities out, so an entity's neighbours are the nearest entities on either
  // side still in the queue, found in Present. Without stored links a piece takes 24
  // bytes instead of 32, which is what a reduction of millions of pieces is bounded by
  // in memory.
  struct Piece {
    double lowerBound;
    double upperBound;
    double prob;
  };
  // The entities still in the queue, as bits on levels of 64-bit words: bit e of level
  // 0 for entity e, and bit w of level k + 1 set when word w of level k is not zero. A
  // neighbour is found in the word beside it, or a few levels up and down again, all in
  // an eighth of a byte a piece that stays in the nearer caches.
  struct Present {
    static constexpr unsigned kMaxLevels = 6;  // 64^6 covers every 32-bit entity number
    static constexpr std::size_t Words(std::size_t bits) noexcept { return (bits + 63) / 64; }
    // The words of every level for `capacity` entities, level 0's word of zeros included.
    static std::size_t WordsFor(std::size_t capacity) noexcept;
    // Lay the levels out from `words` (WordsFor(capacity) of them) with entities
    // 0 … n − 1 present.
    void Fill(std::uint64_t* words, std::size_t n) noexcept;
    // The common cases are defined here, so that a step inlines them in a
    // position-independent build too: the bit in a word that stays non-zero, and a
    // neighbour in the same word.
    void Erase(std::uint32_t e) noexcept {
      std::uint64_t& word = level[0][e / 64];
      word &= ~(std::uint64_t{1} << (e % 64));
      if (word == 0) [[unlikely]]
        EraseAbove(e / 64);
    }
    // The nearest present entity after e, or before e; kNone where there is none.
    // Level 0 ends in a word of zeros, so that the word after the last entity's can be
    // read; the bits below bit 0 are none.
    std::uint32_t After(std::uint32_t e) const noexcept {
      const std::size_t at = std::size_t{e} + 1;
      const std::uint64_t rest = level[0][at / 64] & (~std::uint64_t{0} << (at % 64));
      if (rest != 0) [[likely]]
        return static_cast<std::uint32_t>(at / 64 * 64 +
                                          static_cast<std::size_t>(std::countr_zero(rest)));
      return AfterWord(at / 64);
    }
    std::uint32_t Before(std::uint32_t e) const noexcept {
      const std::uint64_t upto = level[0][e / 64] & ((std::uint64_t{1} << (e % 64)) - 1);
      if (upto != 0) [[likely]]
        return static_cast<std::uint32_t>(e / 64 * 64 + 63 -
                                          static_cast<std::size_t>(std::countl_zero(upto)));
      return BeforeWord(e / 64);
    }
    // The rest, level by level: word w of level 0 has become zero; the first present
    // entity in the words after w, or the last in the words before w.
    void EraseAbove(std::size_t w) noexcept;
    std::uint32_t AfterWord(std::size_t w) const noexcept;
    std::uint32_t BeforeWord(std::size_t w) const noexcept;

    std::uint64_t* level[kMaxLevels] = {};
    std::size_t words[kMaxLevels] = {};
    unsigned levels = 0;
  };

  // Allocate the arrays for `capacity` pieces; more than a 32-bit heap index holds
  // throws std::overflow_error.
  void Allocate(std::size_t capacity);
  [[noreturn]] static void ThrowOverCapacity(std::size_t capacity);
  // Mark the first n pieces present and insert them into the heap one by one.
  void Build(std::size_t n);
  // Put key and slot at heap index i and record i as the entity's position.
  void Place(std::size_t i, double key, std::uint32_t slot) noexcept {
    keys_[i] = key;
    slots_[i] = slot;
    pos_[EntityOf(slot)] = static_cast<std::uint32_t>(i);
  }
  // The steps below are called only from the queue's own source file. Hidden, they
  // cannot be interposed, so a position-independent build (the Python package's)
  // inlines them into Pop as any other build does.
  [[gnu::visibility("hidden")]] void Up(std::uint32_t pos);
  [[gnu::visibility("hidden")]] void Down(std::uint32_t pos);
  [[gnu::visibility("hidden")]] void Fix(std::uint32_t pos);
  // Take the slot at `pos` out: the last slot moves into it and is sifted.
  [[gnu::visibility("hidden")]] void RemoveSlot(std::uint32_t pos);
  // Recompute entity e's merge error against its successor `next` (kNone: it has none,
  // and the error is 2.0), its action and key, and sift it.
  [[gnu::visibility("hidden")]] void Rekey(std::uint32_t e, std::uint32_t next);

  std::uint32_t size_ = 0;     // slots in use
  std::uint32_t head = kNone;  // first piece; kNone when the queue is empty
  // Frees the block: unmapped when it was mapped from the system (mapped bytes), else
  // deleted.
  struct BlockDeleter {
    constexpr BlockDeleter() noexcept : mapped(0) {}
    constexpr explicit BlockDeleter(std::size_t bytes) noexcept : mapped(bytes) {}
    void operator()(std::byte* block) const noexcept;
    std::size_t mapped;
  };
  // The arrays below live in storage_, one allocation sized once for the capacity.
  std::unique_ptr<std::byte[], BlockDeleter> storage_;
  // Min-heap on the keys, root at index 0: keys_[i] and slots_[i] describe slot i.
  double* keys_ = nullptr;
  std::uint32_t* slots_ = nullptr;
  // Every entity's heap index (the entity's pos), by number: a dense array, so the
  // index updates of a sift stay in cache.
  std::uint32_t* pos_ = nullptr;
  // The entities not popped, in piece order: the links of the list.
  Present present_;
  // Every entity's piece, by number; a popped entity's is no longer read.
  Piece* pieces_ = nullptr;
};

}  // namespace Numeric_PUD
