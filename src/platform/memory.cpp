#include "platform/memory.h"

// Under the address sanitizer its own allocator serves every allocation,
// and the C library's figures would stay near zero.
#if defined(__SANITIZE_ADDRESS__)
#define VEMBA_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEMBA_SANITIZER_HEAP 1
#endif
#endif

#ifdef VEMBA_SANITIZER_HEAP
// The sanitizer's runtime offers it; not every compiler ships its header.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace vemba {

std::size_t AllocatedMemoryBytes() {
#ifdef VEMBA_SANITIZER_HEAP
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

}  // namespace vemba
