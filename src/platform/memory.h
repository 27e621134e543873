#pragma once
// What the process has taken from its heap.

#include <cstddef>

namespace vemba {

// The bytes of memory the program has allocated and not yet freed.
std::size_t AllocatedMemoryBytes();

}  // namespace vemba
