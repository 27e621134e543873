// The allocated-bytes figure follows what the program takes and gives back.

#include "platform/memory.h"

#include <gtest/gtest.h>

#include <memory>

namespace vemba {
namespace {

TEST(AllocatedMemory, GrowsWithAnAllocationAndShrinksWhenItIsFreed) {
  constexpr std::size_t Size = 24u << 20;
  const std::size_t before = AllocatedMemoryBytes();
  EXPECT_GT(before, 0u);
  auto block = std::make_unique<char[]>(Size);
  block[Size - 1] = 1;
  const std::size_t held = AllocatedMemoryBytes();
  EXPECT_GE(held, before + Size - (1u << 20));
  block.reset();
  EXPECT_LT(AllocatedMemoryBytes(), held - Size / 2);
}

}  // namespace
}  // namespace vemba
