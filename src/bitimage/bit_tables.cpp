// The bit lookup tables and their load-time construction, and the byte
// counter chosen for the processor.
#include "bitimage/bit_tables.h"

#include <cstring>

namespace vorudizo {

std::uint8_t HeadMask[8];
std::uint8_t TailMask[8];
std::uint8_t PixelMask[8];
std::uint8_t PixelClearMask[8];
std::uint8_t PopCount[256];
std::uint8_t LeadingBlank[256];
std::uint8_t TrailingBlank[256];

namespace {

std::uint64_t LoadBytes(const std::uint8_t* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

int CountInkBytesPortably(const std::uint8_t* bytes, int count) {
    int ink = 0;
    int j = 0;
    for (; j + 8 <= count; j += 8) ink += WordPopCount(LoadBytes(bytes + j));
    for (; j < count; ++j) ink += PopCount[bytes[j]];
    return ink;
}

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define VORUDIZO_POPCNT_DISPATCH 1
__attribute__((target("popcnt"))) int CountInkBytesByInstruction(const std::uint8_t* bytes, int count) {
    int ink = 0;
    int j = 0;
    for (; j + 32 <= count; j += 32) {
        ink += __builtin_popcountll(LoadBytes(bytes + j)) + __builtin_popcountll(LoadBytes(bytes + j + 8)) +
               __builtin_popcountll(LoadBytes(bytes + j + 16)) + __builtin_popcountll(LoadBytes(bytes + j + 24));
    }
    for (; j + 8 <= count; j += 8) ink += __builtin_popcountll(LoadBytes(bytes + j));
    for (; j < count; ++j) ink += __builtin_popcount(bytes[j]);
    return ink;
}
#endif

template <int N>
int CountKeptInkPortably(std::uint8_t* const* rows, int y0, int y1, int byte, std::uint64_t keep) {
    int ink = 0;
    for (int y = y0; y < y1; ++y) ink += WordPopCount(LoadLeadingBytes<N>(rows[y] + byte) & keep);
    return ink;
}

#ifdef VORUDIZO_POPCNT_DISPATCH
template <int N>
__attribute__((target("popcnt"))) int CountKeptInkByInstruction(std::uint8_t* const* rows, int y0, int y1, int byte,
                                                                std::uint64_t keep) {
    int ink = 0;
    for (int y = y0; y < y1; ++y) ink += __builtin_popcountll(LoadLeadingBytes<N>(rows[y] + byte) & keep);
    return ink;
}
#endif

int (*inkByteCounter)(const std::uint8_t*, int) = CountInkBytesPortably;
bool countByInstruction = false;

template <int N>
int CountKeptInkOf(std::uint8_t* const* rows, int y0, int y1, int byte, std::uint64_t keep) {
#ifdef VORUDIZO_POPCNT_DISPATCH
    if (countByInstruction) return CountKeptInkByInstruction<N>(rows, y0, y1, byte, keep);
#endif
    return CountKeptInkPortably<N>(rows, y0, y1, byte, keep);
}

}  // namespace

int CountInkBytes(const std::uint8_t* bytes, int count) { return inkByteCounter(bytes, count); }

int CountKeptInkOfRows(std::uint8_t* const* rows, int y0, int y1, int byte, int bytes, std::uint64_t keep) {
    switch (bytes) {
    case 1: return CountKeptInkOf<1>(rows, y0, y1, byte, keep);
    case 2: return CountKeptInkOf<2>(rows, y0, y1, byte, keep);
    case 3: return CountKeptInkOf<3>(rows, y0, y1, byte, keep);
    case 4: return CountKeptInkOf<4>(rows, y0, y1, byte, keep);
    case 5: return CountKeptInkOf<5>(rows, y0, y1, byte, keep);
    case 6: return CountKeptInkOf<6>(rows, y0, y1, byte, keep);
    case 7: return CountKeptInkOf<7>(rows, y0, y1, byte, keep);
    default: return CountKeptInkOf<8>(rows, y0, y1, byte, keep);
    }
}

void InitBitTables() {
#ifdef VORUDIZO_POPCNT_DISPATCH
    // Load-time constructors may run before the compiler's own processor
    // probe, which is why it is started here first.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("popcnt")) {
        inkByteCounter = CountInkBytesByInstruction;
        countByInstruction = true;
    }
#endif
    for (int n = 0; n < 8; ++n) {
        HeadMask[n] = static_cast<std::uint8_t>(0xFF >> n);
        TailMask[n] = static_cast<std::uint8_t>((0xFE << (7 - n)) & 0xFF);
        PixelMask[n] = static_cast<std::uint8_t>(0x80 >> n);
        PixelClearMask[n] = static_cast<std::uint8_t>(~PixelMask[n]);
    }
    for (int v = 0; v < 256; ++v) {
        int lead = 0;
        for (int n = 0; n < 8; ++n) {
            if (v & PixelMask[n]) { lead = n; break; }
        }
        int trail = 0;
        for (int n = 7; n >= 0; --n) {
            if (v & PixelMask[n]) { trail = 7 - n; break; }
        }
        int count = 0;
        for (int n = 0; n < 8; ++n) count += (v & PixelMask[n]) != 0;
        LeadingBlank[v] = static_cast<std::uint8_t>(lead);
        TrailingBlank[v] = static_cast<std::uint8_t>(trail);
        PopCount[v] = static_cast<std::uint8_t>(count);
    }
}

namespace {
// Load hook: the tables exist before any exported function runs. The
// priority puts it ahead of ordinary static constructors of this library.
// The ELF loader runs it when the library is mapped; in vorudizo.dll the C
// runtime's DLL entry point runs it on process attach, before any export
// can be reached.
__attribute__((constructor(101))) void BuildBitTablesAtLoad() { InitBitTables(); }
}  // namespace

}  // namespace vorudizo
