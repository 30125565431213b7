// PriorityQueue: the heap, the linked list and the reduction step.
#include "dubrix/distribution/merge_queue.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <limits>
#include <memory>
#include <string>

#include "detail/checks.hpp"
#include "dubrix/xml/number_text.hpp"

namespace Numeric_PUD {

namespace {

// action is 1 only when merging is strictly cheaper: equal costs and NaN keep 0.
inline std::int32_t ActionOf(const PriorityQueue::Entity& e) noexcept {
  return e.error[0] > e.error[1] ? 1 : 0;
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
  const std::size_t n = pieces.size();
  if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    Dubrix::detail::ThrowOverflow("PriorityQueue",
                                  std::to_string(n) + " pieces exceed the 32-bit heap index");
  }
  if (n == 0) return;
  constexpr std::uintptr_t kLine = 64;
  storage_ = std::make_unique_for_overwrite<Slot[]>(n + kLine / sizeof(Slot));
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(storage_.get() + 1);
  heap = storage_.get() + ((kLine - first % kLine) % kLine) / sizeof(Slot);
  arena_.resize(n);
  Entity* prev = nullptr;
  for (std::size_t i = 0; i < n; ++i) {
    const RealPUD::_PUD& piece = pieces[i];
    Entity* e = &arena_[i];
    e->lowerBound = piece.ri.getlowerBound();
    e->upperBound = piece.ri.getupperBound();
    e->prob = piece.prob;
    e->error[0] = piece.prob;
    if (i + 1 < n) {
      const RealPUD::_PUD& after = pieces[i + 1];
      e->error[1] = MergeError(e->lowerBound, e->upperBound, e->prob, after.ri.getlowerBound(),
                               after.ri.getupperBound(), after.prob);
      e->action = ActionOf(*e);
    } else {
      e->error[1] = 2.0;
      e->action = 0;
    }
    e->prev = prev;
    if (prev != nullptr) {
      prev->next = e;
    } else {
      head = e;
    }
    prev = e;
    Push(e);
  }
}

void PriorityQueue::Push(Entity* pEntity) {
  pEntity->pos = size_;
  heap[size_++] = {pEntity->getError(), pEntity};
  Up(pEntity->pos);
}

// Up and Down carry the moving slot along and write it once where it stops; the
// slots it passes shift by one level, exactly as a chain of exchanges would.
void PriorityQueue::Up(std::int32_t pos) {
  const Slot moving = heap[pos];
  while (pos > 0) {
    const std::int32_t par = Parent(pos);
    const Slot& above = heap[par];
    if (!(moving.key < above.key)) break;
    heap[pos] = above;
    above.entity->pos = pos;
    pos = par;
  }
  heap[pos] = moving;
  moving.entity->pos = pos;
}

void PriorityQueue::Down(std::int32_t pos) {
  const std::size_t size = static_cast<std::size_t>(size_);
  Slot* const slots = heap;
  const Slot moving = slots[pos];
  std::size_t at = static_cast<std::size_t>(pos);
  for (;;) {
    std::size_t child = 2 * at + 1;
    if (child + 1 >= size) {  // one child or none
      if (child < size && moving.key > slots[child].key) {
        slots[at] = slots[child];
        slots[at].entity->pos = static_cast<std::int32_t>(at);
        at = child;
      }
      break;
    }
    // The four grandchildren share one cache line: fetch it while this level compares.
    if (4 * at + 6 < size) __builtin_prefetch(&slots[4 * at + 3]);
    // Equal children: the left one. Computed, not branched on: the outcome is a coin
    // toss that a branch predictor would miss half the time.
    child += static_cast<std::size_t>(slots[child + 1].key < slots[child].key);
    const Slot up = slots[child];
    if (!(moving.key > up.key)) break;
    slots[at] = up;
    up.entity->pos = static_cast<std::int32_t>(at);
    at = child;
  }
  slots[at] = moving;
  moving.entity->pos = static_cast<std::int32_t>(at);
}

void PriorityQueue::Fix(std::int32_t pos) {
  if (pos > 0 && heap[pos].key < heap[Parent(pos)].key) {
    Up(pos);
  } else if (pos < Size()) {
    Down(pos);
  }
}

void PriorityQueue::RemoveSlot(std::int32_t pos) {
  const std::int32_t last = --size_;
  if (pos != last) {
    heap[pos] = heap[last];
    heap[pos].entity->pos = pos;
    Fix(pos);
  }
}

void PriorityQueue::Rekey(Entity* e) {
  heap[e->pos].key = e->getError();
  Fix(e->pos);
}

void PriorityQueue::Pop() {
  if (size_ == 0) {
    Dubrix::detail::ThrowOutOfRange("PriorityQueue::Pop", "the queue is empty (size 0)");
  }
  Entity* const t = heap[0].entity;
  if (t->action == 1) {
    // Merge t with its successor s; s leaves the heap.
    Entity* const s = t->next;
    t->upperBound = s->upperBound;
    t->prob = t->prob + s->prob;
    t->next = s->next;
    if (t->next != nullptr) t->next->prev = t;
    RemoveSlot(s->pos);
    s->next = s->prev = nullptr;
    if (Entity* const p = t->prev; p != nullptr) {
      p->error[1] = GetMergeError(p, t);
      p->action = ActionOf(*p);
      Rekey(p);
    }
    t->error[0] = t->prob;
    if (t->next != nullptr) {
      t->error[1] = GetMergeError(t, t->next);
      t->action = ActionOf(*t);
    } else {
      t->error[1] = 2.0;
      t->action = 0;
    }
    Rekey(t);
  } else {
    // Remove t; its probability is dropped and its neighbours become adjacent.
    Entity* const p = t->prev;
    Entity* const s = t->next;
    if (p != nullptr) {
      p->next = s;
    } else if (t == head) {
      head = s;
    }
    if (s != nullptr) s->prev = p;
    RemoveSlot(0);
    t->next = t->prev = nullptr;
    if (p != nullptr) {
      if (s != nullptr) {
        p->error[1] = GetMergeError(p, s);
        p->action = ActionOf(*p);
      } else {
        p->error[1] = 2.0;
        p->action = 0;
      }
      Rekey(p);
    }
  }
}

RealPUD PriorityQueue::GetRealPUD() const {
  std::vector<RealPUD::_PUD> pieces;
  pieces.reserve(static_cast<std::size_t>(size_));
  for (const Entity* e = head; e != nullptr; e = e->next) {
    pieces.push_back({Interval::RealInterval(e->lowerBound, e->upperBound, false), e->prob});
  }
  return RealPUD(std::move(pieces), false);
}

RealPUD PriorityQueue::GetRealPUDofSize(std::int32_t size) {
  Dubrix::detail::CheckNonNegative("PriorityQueue::GetRealPUDofSize", "size", size);
  while (size < Size()) Pop();
  return GetRealPUD();
}

void PriorityQueue::PrintVector() const {
  for (std::int32_t i = 0; i < size_; ++i) {
    const Entity* e = heap[i].entity;
    std::cout << Dubrix::Xml::FormatDouble(e->lowerBound) << '\t'
              << Dubrix::Xml::FormatDouble(e->upperBound) << '\t'
              << Dubrix::Xml::FormatDouble(e->getError()) << std::endl;
  }
  std::cout << std::endl;
}

}  // namespace Numeric_PUD
