/*
 * Sets three process-wide glibc malloc options.
 */
#include "engine/process_allocator.h"

#include <malloc.h>

namespace quelbrim {

void SetUpProcessAllocator() {
  // Setting this also stops glibc adjusting it.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_ARENA_MAX, 1);
}

}  // namespace quelbrim
