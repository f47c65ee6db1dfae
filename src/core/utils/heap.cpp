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

}  // namespace heap
