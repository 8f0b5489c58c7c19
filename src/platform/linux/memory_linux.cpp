// Anonymous mappings: a large-page-sized block is cut out of a mapping one large page longer, so
// that it starts on a large-page boundary, and advised for transparent huge pages.
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "platform/memory.h"

namespace periscans {
namespace {

size_t PageSize() {
  static const size_t size = [] {
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<size_t>(page) : size_t{4096};
  }();
  return size;
}

size_t RoundUp(size_t n, size_t to) {
  return (n + to - 1) / to * to;
}

}  // namespace

LargeBlock MapLargeBlock(size_t bytes) {
  if (bytes == 0) {
    return {};
  }
  const bool large = bytes % kLargeBlockSize == 0;
  const size_t size = RoundUp(bytes, PageSize());
  const size_t span = large ? size + kLargeBlockSize : size;
  void* mapped = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) {
    return {};
  }
  auto* start = static_cast<std::byte*>(mapped);
  if (large) {
    // Unmapping what lies before and after the aligned block leaves exactly the block mapped.
    const auto address = reinterpret_cast<uintptr_t>(start);
    const size_t head = RoundUp(address, kLargeBlockSize) - address;
    if (head > 0) {
      ::munmap(start, head);
    }
    if (span - head > size) {
      ::munmap(start + head + size, span - head - size);
    }
    start += head;
    // Only advice: without huge pages the block is ordinary memory.
    ::madvise(start, size, MADV_HUGEPAGE);
  }
  LargeBlock block;
  try {
    block.data = std::shared_ptr<std::byte>(start, [size](std::byte* p) { ::munmap(p, size); });
  } catch (...) {
    return {};  // the deleter has unmapped the block already
  }
  block.size = size;
  return block;
}

void ReleaseUnusedTail(const LargeBlock& block, size_t used) {
  if (block.data == nullptr || used >= block.size) {
    return;
  }
  const size_t from = RoundUp(used, PageSize());
  if (from < block.size) {
    ::madvise(block.data.get() + from, block.size - from, MADV_DONTNEED);
  }
}

void ReturnFreeMemory() {
  ::malloc_trim(0);
}

}  // namespace periscans
