/*
 * Rounds a large block inward to 2 MiB boundaries and passes that range to madvise, ignoring the
 * result.
 */
#include "engine/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace quelbrim {

void AskForHugePages(void* block, std::size_t bytes) {
  constexpr std::uintptr_t kSpan = std::uintptr_t{2} << 20;
  if (block == nullptr || bytes < kHugePagesFrom) return;
  const auto from = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t begin = (from + kSpan - 1) & ~(kSpan - 1);
  const std::uintptr_t end = (from + bytes) & ~(kSpan - 1);
  // A block from 3 MiB to 13 MiB is advised from 4 to 12.
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace quelbrim
