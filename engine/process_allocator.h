// The C library allocator's settings for a process that computes with
// large numbers. A front end calls SetUpProcessAllocator once, first thing
// in main, before any thread starts.
#pragma once

namespace quelbrim {

// Loops make and drop records of the same large size at every step, so
// freed memory is kept for the next one instead of being given back to the
// system and faulted in again. All threads share one arena: the machine's
// thread, the kernels' workers and the front end's would otherwise each
// hold freed blocks that the others cannot reuse, which raises the peak
// resident size of a product by threads by about a tenth.
void SetUpProcessAllocator();

}  // namespace quelbrim
