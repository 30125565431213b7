// Scratch vectors: a thread's working buffers, kept from one operation to the next.
//
// A certified sum of two 15-piece operands fills a dozen vectors of some 40 kB (one
// double per grid position) within a millisecond. Handed back to the allocator at
// the end of every call, they leave the top of the thread's heap free, and glibc's
// allocator returns a free top above its trim threshold (128 kB unless the program
// sets it) to the system; the next call takes those pages back a fault at a time,
// about 60 faults a sum. Each return also flushes the TLB of every CPU running a
// thread of the process, so the cost grows with the threads: at 15 threads the
// faults and flushes took about a third of each sum's CPU time. A lease takes its
// vectors from its thread's pool, empty but keeping their capacity, and gives them
// back when it ends, so a thread that keeps working keeps its buffers:
//
//     Scratch<double, 2> scratch;
//     auto& [at, before] = scratch.vectors;
//     cdf.Evaluate(ts, at);
//
// The pool is bounded: it keeps at most kScratchKept vectors of each element type,
// none with more than kScratchLargest bytes of capacity and all of a thread's
// together at most kScratchBudget bytes; a vector given back beyond any of these is
// freed instead. What it keeps lives until the thread ends.
#pragma once

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

namespace Numeric_PUD::internal {

inline constexpr std::size_t kScratchKept = 16;
inline constexpr std::size_t kScratchLargest = std::size_t{1} << 20;  // 1 MiB
inline constexpr std::size_t kScratchBudget = std::size_t{4} << 20;   // 4 MiB

namespace scratch_detail {

inline std::size_t& KeptBytes() noexcept {
  thread_local std::size_t bytes = 0;
  return bytes;
}

template <class T>
struct Pool {
  std::array<std::vector<T>, kScratchKept> kept;
  std::size_t count = 0;
};

template <class T>
Pool<T>& ThreadPool() noexcept {
  thread_local Pool<T> pool;
  return pool;
}

template <class T>
std::vector<T> Take() noexcept {
  Pool<T>& pool = ThreadPool<T>();
  if (pool.count == 0) return {};
  std::vector<T> v = std::move(pool.kept[--pool.count]);
  KeptBytes() -= v.capacity() * sizeof(T);
  return v;
}

template <class T>
void GiveBack(std::vector<T>& v) noexcept {
  const std::size_t bytes = v.capacity() * sizeof(T);
  Pool<T>& pool = ThreadPool<T>();
  if (bytes == 0 || bytes > kScratchLargest || pool.count == kScratchKept ||
      KeptBytes() + bytes > kScratchBudget) {
    return;  // v frees its buffer when it goes
  }
  v.clear();
  KeptBytes() += bytes;
  pool.kept[pool.count++] = std::move(v);
}

}  // namespace scratch_detail

// ScratchBytesKept: the capacity, in bytes, that the calling thread's pools hold now.
inline std::size_t ScratchBytesKept() noexcept { return scratch_detail::KeptBytes(); }

// Scratch<T, N>: N vectors leased from the calling thread's pool, empty on arrival,
// given back when the lease ends (whatever they then hold is dropped). A lease stays
// on the thread that made it.
template <class T, std::size_t N = 1>
class Scratch {
 public:
  Scratch() noexcept {
    for (std::vector<T>& v : vectors) v = scratch_detail::Take<T>();
  }
  ~Scratch() {
    for (std::vector<T>& v : vectors) scratch_detail::GiveBack(v);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  std::array<std::vector<T>, N> vectors;
};

}  // namespace Numeric_PUD::internal
