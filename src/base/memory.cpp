// The allocation gate and its failure injection.
#include "base/memory.h"

#include <cstdlib>

namespace vorudizo {
namespace {

struct GateState {
    std::uint64_t requests = 0;
    std::uint64_t refusals = 0;
    std::int64_t live = 0;
    std::int64_t failAt = -1;    // request number that fails, -1 none
    bool failOnwards = false;    // every request from failAt on fails
    std::size_t largest = 0;     // bytes a request may ask for, 0 any
};

thread_local GateState tState;

// Counts the request and says whether it is to fail.
bool TakeRequest(std::size_t bytes) {
    const std::uint64_t n = tState.requests++;
    if (tState.largest != 0 && bytes > tState.largest) {
        ++tState.refusals;
        return true;
    }
    if (tState.failAt < 0) return false;
    const auto at = static_cast<std::uint64_t>(tState.failAt);
    const bool refused = tState.failOnwards ? n >= at : n == at;
    tState.refusals += refused;
    return refused;
}

// The block the system gave, or null counted as a refusal.
void* Granted(void* block) {
    if (block == nullptr) ++tState.refusals;
    return block;
}

}  // namespace

void* GateAllocate(std::size_t bytes) {
    if (TakeRequest(bytes)) return nullptr;
    void* block = Granted(std::malloc(bytes == 0 ? 1 : bytes));
    if (block != nullptr) ++tState.live;
    return block;
}

void* GateAllocateZeroed(std::size_t bytes) {
    if (TakeRequest(bytes)) return nullptr;
    void* block = Granted(std::calloc(bytes == 0 ? 1 : bytes, 1));
    if (block != nullptr) ++tState.live;
    return block;
}

void* GateResize(void* block, std::size_t bytes) {
    if (block == nullptr) return GateAllocate(bytes);
    if (TakeRequest(bytes)) return nullptr;
    return Granted(std::realloc(block, bytes == 0 ? 1 : bytes));
}

void GateRelease(void* block) {
    if (block == nullptr) return;
    --tState.live;
    std::free(block);
}

std::uint64_t GateRefusals() { return tState.refusals; }

namespace gate {
std::uint64_t RequestCount() { return tState.requests; }
std::int64_t LiveBlocks() { return tState.live; }
void FailRequest(std::int64_t n) {
    tState.failAt = n < 0 ? -1 : static_cast<std::int64_t>(tState.requests) + n;
    tState.failOnwards = false;
}
void FailFrom(std::int64_t n) {
    FailRequest(n);
    tState.failOnwards = n >= 0;
}
void FailLargerThan(std::size_t bytes) { tState.largest = bytes; }
void Reset() {
    tState.largest = 0;
    tState.failAt = -1;
    tState.failOnwards = false;
    tState.requests = 0;
}
}  // namespace gate

}  // namespace vorudizo
