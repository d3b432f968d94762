// The allocation gate: every heap block of the library is taken and given
// back here, so a test can make the N-th request fail and check that each
// "memory was not available" path releases what it took.
#ifndef VORUDIZO_BASE_MEMORY_H
#define VORUDIZO_BASE_MEMORY_H

#include <cstddef>
#include <cstdint>

namespace vorudizo {

// Each returns null when the request fails (for real or by injection).
void* GateAllocate(std::size_t bytes);
void* GateAllocateZeroed(std::size_t bytes);
// On failure the old block stays valid and owned by the caller.
void* GateResize(void* block, std::size_t bytes);
void GateRelease(void* block);

// Requests this thread's gate could not satisfy so far, for real or by
// injection. Steps that answer a bare 0 for every failure are told apart by
// it: a 0 from a step during which the count moved means memory ran out.
std::uint64_t GateRefusals();

template <typename T>
T* GateAllocateArray(std::size_t count) {
    return static_cast<T*>(GateAllocate(count * sizeof(T)));
}
template <typename T>
T* GateAllocateZeroedArray(std::size_t count) {
    return static_cast<T*>(GateAllocateZeroed(count * sizeof(T)));
}

// Test hooks. State is per thread: a region call runs on one thread.
namespace gate {
// Requests (allocations and resizes) made by this thread so far.
std::uint64_t RequestCount();
// Blocks allocated by this thread and not yet released.
std::int64_t LiveBlocks();
// Makes the request numbered `n` (0-based, counted from now) fail; a
// negative n disables injection. Later requests succeed again.
void FailRequest(std::int64_t n);
// Makes every request from the `n`-th on fail.
void FailFrom(std::int64_t n);
// Makes every request for more than `bytes` fail, as on a machine where
// no block that large can be had; 0 lifts the limit.
void FailLargerThan(std::size_t bytes);
// Turns injection (and the size limit) off and restarts the request count.
void Reset();
}  // namespace gate

}  // namespace vorudizo

#endif
