#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace periscans {
namespace {

// Large and small blocks are zeroed, aligned as promised and writable throughout; releasing the
// tail keeps the head's bytes and leaves the tail readable as zero.
TEST(MapLargeBlock, AlignedZeroedBlocksAndTheirReleasedTails) {
  for (const size_t bytes : {size_t{1}, size_t{64} << 10, kLargeBlockSize, 2 * kLargeBlockSize}) {
    SCOPED_TRACE(bytes);
    const LargeBlock block = MapLargeBlock(bytes);
    ASSERT_NE(block.data, nullptr);
    ASSERT_GE(block.size, bytes);
    const auto address = reinterpret_cast<uintptr_t>(block.data.get());
    EXPECT_EQ(address % 64, 0U);
    if (bytes % kLargeBlockSize == 0) {
      EXPECT_EQ(address % kLargeBlockSize, 0U);
    }
    EXPECT_EQ(block.data.get()[0], std::byte{0});
    EXPECT_EQ(block.data.get()[block.size - 1], std::byte{0});
    std::memset(block.data.get(), 0x5A, block.size);
    ReleaseUnusedTail(block, 100);
    EXPECT_EQ(block.data.get()[99], std::byte{0x5A});
    if (block.size > 8192) {
      EXPECT_EQ(block.data.get()[block.size - 1], std::byte{0});
    }
  }
  EXPECT_EQ(MapLargeBlock(0).data, nullptr);
}

}  // namespace
}  // namespace periscans
