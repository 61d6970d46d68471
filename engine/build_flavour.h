// What the build is made for, as far as the code needs to know.
#pragma once

namespace quelbrim {

// Whether the build runs under AddressSanitizer or MemorySanitizer, which
// must see every block and make every stack frame larger.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif
#else
inline constexpr bool kSanitizedBuild = false;
#endif

// Whether the build runs under ThreadSanitizer, which keeps every call stack
// it reports and cannot keep one deeper than 65,536 frames.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kThreadSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool kThreadSanitizedBuild = true;
#else
inline constexpr bool kThreadSanitizedBuild = false;
#endif
#else
inline constexpr bool kThreadSanitizedBuild = false;
#endif

// Whether the heap keeps returned small blocks for reuse. Off under the
// sanitizers and in a build for valgrind (QB_NO_BLOCK_POOLS), so that a use
// of a small block after its return is seen.
#if defined(QB_NO_BLOCK_POOLS)
inline constexpr bool kPooledSmallBlocks = false;
#else
inline constexpr bool kPooledSmallBlocks = !kSanitizedBuild;
#endif

// Whether results that are valid by construction (the digits of a carry
// loop, a copy) are still checked in full before they are handed over: in
// debug, sanitizer and fuzz builds. A release build checks their header
// fields only.
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__)
inline constexpr bool kFullCheckOfProvenResults = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
inline constexpr bool kFullCheckOfProvenResults = true;
#else
inline constexpr bool kFullCheckOfProvenResults = false;
#endif
#else
inline constexpr bool kFullCheckOfProvenResults = false;
#endif

}  // namespace quelbrim
