#include "core/utils/heap.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace heap {

void releaseFreed() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

void limitArenas() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, 2);
  mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
}

}  // namespace heap
