// The bit lookup tables and their load-time construction.
#include "bitimage/bit_tables.h"

namespace vorudizo {

std::uint8_t HeadMask[8];
std::uint8_t TailMask[8];
std::uint8_t PixelMask[8];
std::uint8_t PixelClearMask[8];
std::uint8_t PopCount[256];
std::uint8_t LeadingBlank[256];
std::uint8_t TrailingBlank[256];

void InitBitTables() {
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
