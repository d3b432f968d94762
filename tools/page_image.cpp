// Page loading and writing through Leptonica: the conversion between its
// 32-bit-word rasters and the library's byte rows, binarisation by Otsu's
// method or Sauvola's, and the 1-bit image written back.
#include "page_image.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace vorudizo::cli {

namespace {

// Turns encoded images into packed 1-bit rows and writes such rows back as image files.
// ReadEncodedImage collects the bytes and has InspectEncodedImage record format and page count;
// DecodePage needs both and then checks the size, decodes one page and passes it to
// PackedPageFromPix for binarisation. LoadPage runs this chain for the first page, and SavePage
// goes the opposite way through PixFromPackedPage. Load failures come back as a LoadResult with a
// message in detail.
constexpr int kGreyLevels = 256;
constexpr int kMidGrey = 128;                      // threshold of a two-level image
constexpr l_uint32 kWhiteBackground = 0xFFFFFF00;  // RGBA, for transparency
constexpr int kSauvolaHalfWindow = 25;             // pixels; the window spans a character or so
constexpr float kSauvolaFactor = 0.35f;            // weight of the local deviation
constexpr int kSauvolaSmallestHalfWindow = 2;      // pixels; below this Sauvola is meaningless
constexpr int kBitsPerWord = 32;

// Unique ownership of a Leptonica image.
struct PixHolder {
    Pix* pix = nullptr;
    // Takes over the caller's reference. A null image is allowed, so callers test pix after
    // construction.
    explicit PixHolder(Pix* p) : pix(p) {}
    ~PixHolder() { pixDestroy(&pix); }
    // Copying is ruled out because two holders of one reference would both release it.
    PixHolder(const PixHolder&) = delete;
    PixHolder& operator=(const PixHolder&) = delete;
};

// Copies a 1-bit image whose set bits are ink. Leptonica keeps pixel 0 of a
// row in the most significant bit of a 32-bit word held in native byte
// order, so byte k of a row is taken from its word by shifting, never by
// reading memory bytes, which on a little-endian machine run backwards.
void CopyBinaryRows(Pix* pix, PackedPage* page) {
    const int width = pixGetWidth(pix);
    const int height = pixGetHeight(pix);
    *page = PackedPage(width, height);
    const l_uint32* data = pixGetData(pix);
    const int wordsPerLine = pixGetWpl(pix);
    const int bytesPerRow = page->bytesPerRow();
    const int tailBits = width % 8;
    // Keeps the used high bits of the last byte. Width 13 leaves 5 tail bits, and 0xFF shifted
    // left by 3 and cut to a byte is 0xF8.
    const std::uint8_t tailMask = tailBits == 0 ? 0xFF : static_cast<std::uint8_t>(0xFF << (8 - tailBits));
    for (int y = 0; y < height; ++y) {
        // Widened before multiplying, so the word offset of a late row in a big image does not
        // overflow int.
        const l_uint32* line = data + static_cast<size_t>(y) * wordsPerLine;
        std::uint8_t* row = page->rows()[y];
        for (int k = 0; k < bytesPerRow; ++k) {
            // Byte 5 of a row lies in word 1 and is shifted down by 16, which picks the
            // second-highest byte of that word.
            row[k] = static_cast<std::uint8_t>(line[k >> 2] >> (24 - 8 * (k & 3)));
        }
        // Leptonica does not promise clean pad bits; the library's rows have them clear.
        row[bytesPerRow - 1] &= tailMask;
    }
}

Pix* BinarizeOtsu(Pix* grey) {
    Numa* histogram = pixGetGrayHistogram(grey, 1);
    if (histogram == nullptr) return nullptr;
    std::vector<double> counts(kGreyLevels, 0.0);
    // Never reads past the histogram or writes past the counts; levels without an entry stay 0.
    const int n = std::min(numaGetCount(histogram), kGreyLevels);
    for (int i = 0; i < n; ++i) {
        l_float32 v = 0;
        numaGetFValue(histogram, i, &v);
        counts[i] = v;
    }
    numaDestroy(&histogram);
    // pixThresholdToBinary sets the pixels below the threshold, so dark pixels become ink.
    // OtsuThreshold returns the first level of the light class to match.
    return pixThresholdToBinary(grey, OtsuThreshold(counts));
}

Pix* BinarizeSauvola(Pix* grey) {
    const int smallerSide = std::min(pixGetWidth(grey), pixGetHeight(grey));
    // The mirrored border and the window must fit inside the image.
    const int halfWindow = std::min(kSauvolaHalfWindow, (smallerSide - 3) / 2);
    // A smaller side of 6 allows a half window of 1 and falls back to Otsu; a side of 7 allows 2
    // and stays with Sauvola. From 53 pixels up the full 25 is used.
    if (halfWindow < kSauvolaSmallestHalfWindow) return BinarizeOtsu(grey);
    Pix* binary = nullptr;
    // The null arguments are intermediate images that are not wanted; only the binary result is
    // asked for.
    if (pixSauvolaBinarize(grey, halfWindow, kSauvolaFactor, 1, nullptr, nullptr, nullptr, &binary) != 0) {
        pixDestroy(&binary);
        return nullptr;
    }
    return binary;
}

}  // namespace

PackedPage::PackedPage(int width, int height)
    : width_(width), height_(height), bits_(static_cast<size_t>((width + 7) / 8) * height, 0) {
    // The bytes start at zero, which means no ink, and the row table can be set only once they are
    // allocated.
    Relink();
}

PackedPage::PackedPage(const PackedPage& other) : width_(other.width_), height_(other.height_), bits_(other.bits_) {
    // The other page's row pointers lead into its own bytes, so the copy builds a fresh table
    // instead of copying them.
    Relink();
}

PackedPage& PackedPage::operator=(const PackedPage& other) {
    if (this != &other) {
        width_ = other.width_;
        height_ = other.height_;
        bits_ = other.bits_;
        // Assigning the bytes may move them to new storage, which would leave the old row pointers
        // dangling.
        Relink();
    }
    return *this;
}

// Must run after every change to the size or storage of bits_, because rowTable_ holds raw
// pointers into it.
void PackedPage::Relink() {
    rowTable_.resize(height_);
    const size_t stride = bytesPerRow();
    for (int y = 0; y < height_; ++y) rowTable_[y] = bits_.data() + y * stride;
}

bool PackedPage::ink(int x, int y) const {
    assert(x >= 0 && x < width_ && y >= 0 && y < height_);
    // The leftmost pixel is the highest bit: x = 10 is in byte 1 under mask 0x20.
    return (bits_[static_cast<size_t>(y) * bytesPerRow() + (x >> 3)] & (0x80 >> (x & 7))) != 0;
}

void PackedPage::set(int x, int y, bool ink) {
    assert(x >= 0 && x < width_ && y >= 0 && y < height_);
    std::uint8_t& byte = bits_[static_cast<size_t>(y) * bytesPerRow() + (x >> 3)];
    const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
    byte = ink ? (byte | bit) : (byte & ~bit);
}

// Tries each split of the levels into dark and light and keeps the one with the largest
// between-class spread, the product of both counts and the squared distance of their means. The
// result is the lowest level of the light class. With 10 pixels at level 50 and 30 at level 200,
// the splits from 50 to 199 tie, the first one wins, and the threshold is 51.
int OtsuThreshold(const std::vector<double>& histogram) {
    const int levels = static_cast<int>(histogram.size());
    double total = 0;
    double weightedTotal = 0;
    int distinct = 0;
    for (int i = 0; i < levels; ++i) {
        total += histogram[i];
        weightedTotal += i * histogram[i];
        if (histogram[i] > 0) ++distinct;
    }
    // A page of one grey level has no split, so the fixed middle decides: all white stays white
    // and all black becomes ink.
    if (distinct < 2) return kMidGrey;
    // Split after level t: class 0 is [0, t], class 1 is (t, levels).
    double below = 0;
    double weightedBelow = 0;
    double bestSpread = -1;
    int bestSplit = 0;
    for (int t = 0; t < levels - 1; ++t) {
        below += histogram[t];
        weightedBelow += t * histogram[t];
        const double above = total - below;
        // An empty class has no mean, and dividing by its count would be a division by zero.
        if (below == 0 || above == 0) continue;
        const double meanBelow = weightedBelow / below;
        const double meanAbove = (weightedTotal - weightedBelow) / above;
        const double spread = below * above * (meanBelow - meanAbove) * (meanBelow - meanAbove);
        // The strict comparison keeps the lowest of several equally good splits.
        if (spread > bestSpread) {
            bestSpread = spread;
            bestSplit = t;
        }
    }
    return bestSplit + 1;
}

bool PackedPageFromPix(Pix* pix, Binarization method, PackedPage* page) {
    if (pix == nullptr || pixGetWidth(pix) <= 0 || pixGetHeight(pix) <= 0) return false;
    // A 1-bit image without a colour map already has its ink bits set, so it is copied without
    // thresholding and the method plays no part.
    if (pixGetDepth(pix) == 1 && pixGetColormap(pix) == nullptr) {
        CopyBinaryRows(pix, page);
        return true;
    }
    // Taken from the original, since the conversions below change the depth. Only a 1-bit image
    // with a colour map gets this far with depth 1.
    const bool twoLevel = pixGetDepth(pix) == 1;
    // Transparent pixels are blended onto white so that colour hidden under them does not turn
    // into ink. In the other case the clone adds a reference, which lets the holder release it
    // without ending the caller's image.
    PixHolder opaque(pixGetDepth(pix) == 32 && pixGetSpp(pix) == 4 ? pixAlphaBlendUniform(pix, kWhiteBackground)
                                                                   : pixClone(pix));
    if (opaque.pix == nullptr) return false;
    // A colour map is resolved first: converting a mapped 1-bit image by
    // depth alone would read its indices as black and white.
    PixHolder grey(pixGetColormap(opaque.pix) != nullptr ? pixRemoveColormap(opaque.pix, REMOVE_CMAP_TO_GRAYSCALE)
                                                         : pixConvertTo8(opaque.pix, 0));
    if (grey.pix == nullptr) return false;
    Pix* binary = nullptr;
    if (twoLevel) {
        // The fixed threshold respects the mapped colours: two light greys such as 200 and 255
        // both become white, where Otsu would split them into ink and paper.
        binary = pixThresholdToBinary(grey.pix, kMidGrey);
    } else if (method == Binarization::Sauvola) {
        binary = BinarizeSauvola(grey.pix);
    } else {
        binary = BinarizeOtsu(grey.pix);
    }
    if (binary == nullptr) return false;
    // Frees the binary image on return, after its rows have been copied into the page.
    PixHolder holder(binary);
    CopyBinaryRows(binary, page);
    return true;
}

// The inverse of CopyBinaryRows: bytes are packed into words by shifting, which gives the same
// pixels on either byte order. The caller owns the result and must destroy it; null means that it
// could not be created.
Pix* PixFromPackedPage(const PackedPage& page) {
    Pix* pix = pixCreate(page.width(), page.height(), 1);
    if (pix == nullptr) return nullptr;
    l_uint32* data = pixGetData(pix);
    const int wordsPerLine = pixGetWpl(pix);
    const int bytesPerRow = page.bytesPerRow();
    const std::uint8_t* bytes = page.bytes().data();
    for (int y = 0; y < page.height(); ++y) {
        l_uint32* line = data + static_cast<size_t>(y) * wordsPerLine;
        const std::uint8_t* row = bytes + static_cast<size_t>(y) * bytesPerRow;
        for (int w = 0; w < wordsPerLine; ++w) {
            l_uint32 word = 0;
            for (int b = 0; b < kBitsPerWord / 8; ++b) {
                const int k = w * 4 + b;
                // Rows of the page end on a byte and Leptonica's on a word, so the missing bytes
                // are zero. Two row bytes A5 F0 give the word 0xA5F00000.
                const l_uint32 byte = k < bytesPerRow ? row[k] : 0;
                word |= byte << (24 - 8 * b);
            }
            line[w] = word;
        }
    }
    return pix;
}

namespace {

constexpr size_t kReadChunk = 1 << 16;  // bytes
// Leptonica tells formats apart by the first 12 bytes and reads no image
// shorter than that.
constexpr size_t kShortestImage = 12;  // bytes

bool IsTiff(int format) {
    switch (format) {
    case IFF_TIFF:
    case IFF_TIFF_PACKBITS:
    case IFF_TIFF_RLE:
    case IFF_TIFF_G3:
    case IFF_TIFF_G4:
    case IFF_TIFF_LZW:
    case IFF_TIFF_ZIP:
    case IFF_TIFF_JPEG: return true;
    default: return false;
    }
}

// Reads until the end without asking for a size, so it works for pipes as well as files. An empty
// stream counts as success and is refused later by the length check.
bool ReadWholeStream(std::FILE* file, std::vector<std::uint8_t>* bytes) {
    bytes->clear();
    for (;;) {
        const size_t used = bytes->size();
        bytes->resize(used + kReadChunk);
        const size_t got = std::fread(bytes->data() + used, 1, kReadChunk, file);
        // Drops the part of the chunk that was not filled, so the vector holds exactly the bytes
        // read.
        bytes->resize(used + got);
        // A short count means either the end or an error, and only ferror tells the two apart.
        if (got < kReadChunk) return std::ferror(file) == 0;
    }
}

std::string SizeText(long long width, long long height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

LoadResult ReadEncodedImage(const std::string& path, EncodedImage* image, std::string* detail) {
    if (path == kStandardInput) {
        if (!ReadWholeStream(stdin, &image->bytes)) {
            *detail = std::string("cannot read standard input: ") + std::strerror(errno);
            return LoadResult::Unreadable;
        }
        return InspectEncodedImage(image, detail);
    }
    std::error_code error;
    // The overload with an error code does not throw, so a failed lookup is handled by the test
    // below.
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) {
        *detail = "no such file";
        return LoadResult::Unreadable;
    }
    // Some systems let fopen open a folder and fail only on reading, so it is caught here with a
    // clearer message.
    if (std::filesystem::is_directory(status)) {
        *detail = "is a folder, not an image";
        return LoadResult::Unreadable;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *detail = std::string("cannot open: ") + std::strerror(errno);
        return LoadResult::Unreadable;
    }
    // Closes the file on both returns below. The error message is built before the destructor
    // runs, so fclose cannot change errno first.
    struct Closer {
        std::FILE* file;
        ~Closer() { std::fclose(file); }
    } closer{file};
    if (!ReadWholeStream(file, &image->bytes)) {
        *detail = std::string("cannot read: ") + std::strerror(errno);
        return LoadResult::Unreadable;
    }
    return InspectEncodedImage(image, detail);
}

LoadResult InspectEncodedImage(EncodedImage* image, std::string* detail) {
    constexpr const char* kNotAnImage = "cannot read the image (not PNG, TIFF, PBM/PGM/PPM or JPEG, or damaged)";
    // The format check gets only a pointer and no length, so it must not be called on fewer bytes
    // than it looks at.
    if (image->bytes.size() < kShortestImage) {
        *detail = kNotAnImage;
        return LoadResult::Unreadable;
    }
    l_int32 format = IFF_UNKNOWN;
    if (findFileFormatBuffer(image->bytes.data(), &format) != 0 || format == IFF_UNKNOWN) {
        *detail = kNotAnImage;
        return LoadResult::Unreadable;
    }
    image->format = format;
    // Formats other than TIFF count as one page; only a TIFF is opened to count its pages.
    image->pages = 1;
    if (IsTiff(format)) {
        std::FILE* file = fopenReadFromMemory(image->bytes.data(), image->bytes.size());
        l_int32 count = 0;
        const bool counted = file != nullptr && tiffGetCount(file, &count) == 0 && count > 0;
        // Closed before the result is examined, so the failure return does not leak the stream.
        if (file != nullptr) std::fclose(file);
        if (!counted) {
            *detail = kNotAnImage;
            return LoadResult::Unreadable;
        }
        image->pages = count;
    }
    return LoadResult::Ok;
}

LoadResult DecodePage(const EncodedImage& image, int index, Binarization method, long long maxPixels,
                      PackedPage* page, std::string* detail) {
    // The index counts from 0 and must lie below the page count set by InspectEncodedImage.
    assert(index >= 0 && index < image.pages);
    constexpr const char* kDamaged = "cannot read the image (not PNG, TIFF, PBM/PGM/PPM or JPEG, or damaged)";
    const l_uint8* data = image.bytes.data();
    const size_t size = image.bytes.size();
    l_int32 width = 0, height = 0, bps = 0, spp = 0, other = 0, format = 0, resolution = 0;
    const bool tiff = IsTiff(image.format);
    // Only the header is read at first, so an image that is too large is refused before memory for
    // its pixels is allocated.
    const bool header = tiff ? readHeaderMemTiff(data, size, index, &width, &height, &bps, &spp, &resolution, &other,
                                                 &format) == 0
                             : pixReadHeaderMem(data, size, &format, &width, &height, &bps, &spp, &other) == 0;
    if (!header || width <= 0 || height <= 0) {
        *detail = kDamaged;
        return LoadResult::Unreadable;
    }
    const auto tooLarge = [&](long long w, long long h) {
        *detail = "the image is " + SizeText(w, h) + " pixels, over the limit of " + std::to_string(maxPixels) +
                  " pixels per page";
        return LoadResult::TooLarge;
    };
    // Multiplied as long long, because 100000 x 100000 pixels would overflow int and could slip
    // under the limit.
    if (static_cast<long long>(width) * height > maxPixels) return tooLarge(width, height);
    PixHolder pix(tiff ? pixReadMemTiff(data, size, index) : pixReadMem(data, size));
    if (pix.pix == nullptr) {
        *detail = kDamaged;
        return LoadResult::Unreadable;
    }
    // The decoder, not the header, has the last word on the size.
    const long long decodedWidth = pixGetWidth(pix.pix);
    const long long decodedHeight = pixGetHeight(pix.pix);
    // Repeats the limit on the real pixels, in case the header announced a smaller image.
    if (decodedWidth * decodedHeight > maxPixels) return tooLarge(decodedWidth, decodedHeight);
    if (!PackedPageFromPix(pix.pix, method, page)) {
        *detail = "cannot convert the image to 1-bit";
        return LoadResult::Unreadable;
    }
    return LoadResult::Ok;
}

LoadResult LoadPage(const std::string& path, Binarization method, PackedPage* page, std::string* detail) {
    EncodedImage image;
    const LoadResult read = ReadEncodedImage(path, &image, detail);
    if (read != LoadResult::Ok) return read;
    // Index 0 means that only the first page of a multi-page TIFF is loaded.
    return DecodePage(image, 0, method, kMaxPagePixels, page, detail);
}

bool SavePage(const PackedPage& page, const std::string& path) {
    PixHolder pix(PixFromPackedPage(page));
    if (pix.pix == nullptr) return false;
    int format = getImpliedFileFormat(path.c_str());
    const std::string extension = std::filesystem::path(path).extension().string();
    // The portable formats are set by extension, in lower case only, whatever the library's own
    // guess was.
    if (extension == ".pbm" || extension == ".pgm" || extension == ".ppm") format = IFF_PNM;
    // A name with an unknown ending still gets a file, which holds PNG data under the name given.
    if (format == IFF_UNKNOWN) format = IFF_PNG;
    if (format == IFF_JFIF_JPEG) {
        // JPEG holds no 1-bit images.
        PixHolder grey(pixConvertTo8(pix.pix, 0));
        return grey.pix != nullptr && pixWrite(path.c_str(), grey.pix, format) == 0;
    }
    return pixWrite(path.c_str(), pix.pix, format) == 0;
}

// The setting holds for the whole process; afterwards failures show only through return values and
// detail texts.
void SilenceLeptonica() { setMsgSeverity(L_SEVERITY_NONE); }

}  // namespace vorudizo::cli
