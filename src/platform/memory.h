#pragma once
// Memory taken from the system in large pieces, for data that is built in bulk and freed in one
// go (the article texts of a whole catalogue). Each fresh page costs the system a fault, which on
// some machines (virtual ones above all) costs more than filling the page; a piece the size of a
// large page, when the system offers them, is one fault instead of hundreds.
#include <cstddef>
#include <memory>

namespace periscans {

// The size at which MapLargeBlock asks for large pages.
constexpr size_t kLargeBlockSize = size_t{2} << 20;

struct LargeBlock {
  // Null when the system gave nothing. The memory reads as zero at first and is given back when
  // the last copy of `data` (or of a pointer sharing its ownership) goes; any thread may hold one.
  std::shared_ptr<std::byte> data;
  size_t size = 0;
};

// A block of at least `bytes` bytes, aligned to 64 bytes, and to kLargeBlockSize (backed by one
// large page where the system allows) when `bytes` is a multiple of it. Never throws.
LargeBlock MapLargeBlock(size_t bytes);

// Gives the system back the whole pages after the first `used` bytes of `block`, which the caller
// will not touch again; nothing happens when it cannot.
void ReleaseUnusedTail(const LargeBlock& block, size_t used);

// Gives the system back the memory the allocator holds free, in every thread's heap: after a
// bulk build, which leaves its working buffers behind. Takes about a millisecond per few MiB.
void ReturnFreeMemory();

}  // namespace periscans
