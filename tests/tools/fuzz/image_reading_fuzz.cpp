// Fuzz target of the tool's image reading: arbitrary bytes go through the
// format check, the page count, the header's size check and the decoding
// and binarisation of every page, as a file or standard input would. What
// must hold: nothing reads or writes out of bounds, a page over the limit
// is refused before it is decoded, and a decoded page has the size it says
// with its pad bits clear.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "page_image.h"

namespace {

// Small enough that a header declaring the limit decodes quickly; the
// tool's own limit is tested end to end.
constexpr long long kFuzzMaxPixels = 1 << 22;
constexpr int kFuzzMaxPages = 4;

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vorudizo::cli::SilenceLeptonica();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorudizo::cli;
    EncodedImage image;
    image.bytes.assign(data, data + size);
    std::string detail;
    if (InspectEncodedImage(&image, &detail) != LoadResult::Ok) return 0;
    Check(image.pages >= 1);
    // The last byte picks the binarisation, so both are reached.
    const Binarization method = size > 0 && (data[size - 1] & 1) ? Binarization::Sauvola : Binarization::Otsu;
    for (int index = 0; index < image.pages && index < kFuzzMaxPages; ++index) {
        PackedPage page;
        if (DecodePage(image, index, method, kFuzzMaxPixels, &page, &detail) != LoadResult::Ok) continue;
        Check(page.width() > 0 && page.height() > 0);
        Check(static_cast<long long>(page.width()) * page.height() <= kFuzzMaxPixels);
        const int tailBits = page.width() % 8;
        if (tailBits == 0) continue;
        const std::uint8_t padMask = static_cast<std::uint8_t>(0xFF >> tailBits);
        for (int y = 0; y < page.height(); ++y) Check((page.rows()[y][page.bytesPerRow() - 1] & padMask) == 0);
    }
    return 0;
}
