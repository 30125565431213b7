// PriorityQueue: the heap, the linked list and the reduction step.
#include "dubrix/distribution/merge_queue.hpp"

#include <cmath>
#include <cstddef>
#include <iostream>
#include <limits>
#include <string>

#include "detail/checks.hpp"
#include "dubrix/xml/number_text.hpp"

namespace Numeric_PUD {

namespace {

// action is 1 only when merging is strictly cheaper: equal costs and NaN keep 0.
inline std::int32_t ActionOf(const PriorityQueue::Entity& e) noexcept {
  return e.error[0] > e.error[1] ? 1 : 0;
}

}  // namespace

double PriorityQueue::GetMergeError(double x1, double y1, double p1, double x2, double y2,
                                    double p2) noexcept {
  const double W = y2 - x1;
  const double P = p1 + p2;
  if (y1 == x2) {
    return std::abs(p1 - P * (y1 - x1) / W) + std::abs(p2 - P * (y2 - x2) / W);
  }
  if (y1 < x2) {
    return std::abs(p1 - P * (y1 - x1) / W) + std::abs(p2 - P * (y2 - x2) / W) +
           P * (x2 - y1) / W;
  }
  return -1.0;
}

double PriorityQueue::GetMergeError(const Entity* en1, const Entity* en2) noexcept {
  return GetMergeError(en1->lowerBound, en1->upperBound, en1->prob, en2->lowerBound,
                       en2->upperBound, en2->prob);
}

PriorityQueue::PriorityQueue(const RealPUD& rp) {
  const std::vector<RealPUD::_PUD>& pieces = rp.pieces;
  const std::size_t n = pieces.size();
  if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    Dubrix::detail::ThrowOverflow("PriorityQueue", std::to_string(n) +
                                                       " pieces exceed the 32-bit heap index");
  }
  if (n == 0) return;
  arena_.resize(n);
  heap.reserve(n);
  Entity* prev = nullptr;
  for (std::size_t i = 0; i < n; ++i) {
    Entity* e = &arena_[i];
    const RealPUD::_PUD& piece = pieces[i];
    e->lowerBound = piece.ri.getlowerBound();
    e->upperBound = piece.ri.getupperBound();
    e->prob = piece.prob;
    e->error[0] = piece.prob;
    if (i + 1 < n) {
      const RealPUD::_PUD& after = pieces[i + 1];
      e->error[1] = GetMergeError(e->lowerBound, e->upperBound, e->prob,
                                  after.ri.getlowerBound(), after.ri.getupperBound(), after.prob);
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

void PriorityQueue::Place(Entity* e, std::int32_t pos) noexcept {
  heap[static_cast<std::size_t>(pos)] = e;
  e->pos = pos;
}

void PriorityQueue::Push(Entity* pEntity) {
  pEntity->pos = Size();
  heap.push_back(pEntity);
  Up(pEntity->pos);
}

void PriorityQueue::Up(std::int32_t pos) {
  Entity* const e = heap[static_cast<std::size_t>(pos)];
  const double key = Key(e);
  while (pos > 0) {
    const std::int32_t par = Parent(pos);
    Entity* const above = heap[static_cast<std::size_t>(par)];
    if (!(key < Key(above))) break;
    Place(above, pos);
    pos = par;
  }
  Place(e, pos);
}

void PriorityQueue::Down(std::int32_t pos) {
  const std::int64_t size = Size();
  Entity* const e = heap[static_cast<std::size_t>(pos)];
  const double key = Key(e);
  for (;;) {
    const std::int64_t left = 2 * static_cast<std::int64_t>(pos) + 1;
    const std::int64_t right = left + 1;
    std::int64_t child;
    if (right < size) {
      child = Key(heap[static_cast<std::size_t>(right)]) <
                      Key(heap[static_cast<std::size_t>(left)])
                  ? right
                  : left;
    } else if (left < size) {
      child = left;
    } else {
      break;
    }
    Entity* const below = heap[static_cast<std::size_t>(child)];
    if (!(key > Key(below))) break;
    Place(below, pos);
    pos = static_cast<std::int32_t>(child);
  }
  Place(e, pos);
}

void PriorityQueue::Fix(std::int32_t pos) {
  if (pos > 0 && Key(heap[static_cast<std::size_t>(pos)]) <
                     Key(heap[static_cast<std::size_t>(Parent(pos))])) {
    Up(pos);
  } else if (pos < Size()) {
    Down(pos);
  }
}

void PriorityQueue::Pop() {
  if (heap.empty()) {
    Dubrix::detail::ThrowOutOfRange("PriorityQueue::Pop", "the queue is empty (size 0)");
  }
  Entity* const t = heap.front();
  if (t->action == 1) {
    Entity* const s = t->next;
    t->upperBound = s->upperBound;
    t->prob = t->prob + s->prob;
    t->next = s->next;
    if (t->next != nullptr) t->next->prev = t;
    const std::int32_t k = s->pos;
    const std::int32_t last = Size() - 1;
    if (k != last) {
      Place(heap.back(), k);
      heap.pop_back();
      Fix(k);
    } else {
      heap.pop_back();
    }
    s->next = s->prev = nullptr;
    if (Entity* const p = t->prev; p != nullptr) {
      p->error[1] = GetMergeError(p, t);
      p->action = ActionOf(*p);
      Fix(p->pos);
    }
    t->error[0] = t->prob;
    if (t->next != nullptr) {
      t->error[1] = GetMergeError(t, t->next);
      t->action = ActionOf(*t);
    } else {
      t->error[1] = 2.0;
      t->action = 0;
    }
    Fix(t->pos);
  } else {
    Entity* const p = t->prev;
    Entity* const s = t->next;
    if (p != nullptr) {
      p->next = s;
    } else if (t == head) {
      head = s;
    }
    if (s != nullptr) s->prev = p;
    Place(heap.back(), 0);
    heap.pop_back();
    Fix(0);
    t->next = t->prev = nullptr;
    if (p != nullptr) {
      if (s != nullptr) {
        p->error[1] = GetMergeError(p, s);
        p->action = ActionOf(*p);
      } else {
        p->error[1] = 2.0;
        p->action = 0;
      }
      Fix(p->pos);
    }
  }
}

RealPUD PriorityQueue::GetRealPUD() const {
  std::vector<RealPUD::_PUD> pieces;
  pieces.reserve(heap.size());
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
  for (const Entity* e : heap) {
    std::cout << Dubrix::Xml::FormatDouble(e->lowerBound) << '\t'
              << Dubrix::Xml::FormatDouble(e->upperBound) << '\t'
              << Dubrix::Xml::FormatDouble(e->getError()) << std::endl;
  }
  std::cout << std::endl;
}

}  // namespace Numeric_PUD
