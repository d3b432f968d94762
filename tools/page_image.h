// The page as the library sees it (PackedPage: 1-bit rows, most significant
// bit leftmost, set bit = ink, with a row-pointer table), loading an image
// file into one through Leptonica with binarisation, and writing one back.
#ifndef VORUDIZO_TOOLS_PAGE_IMAGE_H
#define VORUDIZO_TOOLS_PAGE_IMAGE_H

#include <cstdint>
#include <string>
#include <vector>

struct Pix;

namespace vorudizo::cli {

enum class Binarization { Otsu, Sauvola };

class PackedPage {
public:
    PackedPage() = default;
    PackedPage(int width, int height);
    PackedPage(const PackedPage& other);
    PackedPage& operator=(const PackedPage& other);

    int width() const { return width_; }
    int height() const { return height_; }
    int bytesPerRow() const { return (width_ + 7) / 8; }
    std::uint8_t** rows() { return rowTable_.data(); }
    const std::vector<std::uint8_t>& bytes() const { return bits_; }

    bool ink(int x, int y) const;
    void set(int x, int y, bool ink);

private:
    void Relink();

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> bits_;
    std::vector<std::uint8_t*> rowTable_;
};

// Turns a Leptonica image into a page. A 1-bit image without a colour map
// is used as it is; a 1-bit image with a colour map is taken by the
// darkness of its two entries; deeper images are made grey (transparency
// over white) and binarised. Returns false when Leptonica cannot convert it.
bool PackedPageFromPix(Pix* pix, Binarization method, PackedPage* page);

// A 1-bit Leptonica image (1 = black) of the page; the caller destroys it.
Pix* PixFromPackedPage(const PackedPage& page);

// The threshold of Otsu's method over a 256-bin grey histogram: grey values
// below it are ink. A histogram with a single grey value gives the middle.
int OtsuThreshold(const std::vector<double>& histogram);

// The largest page the tool decodes, in pixels (16,384 x 16,384). The size
// an image declares in its header is checked against it before any pixel is
// decoded, so a short file cannot make the tool allocate gigabytes.
inline constexpr long long kMaxPagePixels = 16384LL * 16384LL;

enum class LoadResult { Ok, Unreadable, TooLarge };

// An image file as read, before decoding: its bytes, Leptonica's format
// number and how many pages it holds (more than one only for TIFF).
struct EncodedImage {
    std::vector<std::uint8_t> bytes;
    int format = 0;
    int pages = 1;
};

// Stands for standard input where an image path is expected.
inline constexpr const char* kStandardInput = "-";

// Reads the whole file at `path` ("-" is standard input), recognises its
// format from its bytes and counts its pages; decodes no pixel.
LoadResult ReadEncodedImage(const std::string& path, EncodedImage* image, std::string* detail);

// The same for bytes already in memory.
LoadResult InspectEncodedImage(EncodedImage* image, std::string* detail);

// Decodes page `index` (0-based) of an inspected image: its declared size is
// checked against maxPixels first (TooLarge, with *detail naming the limit).
LoadResult DecodePage(const EncodedImage& image, int index, Binarization method, long long maxPixels,
                      PackedPage* page, std::string* detail);

// Reads the first page of `path` (PNG, TIFF, PBM/PGM/PPM, JPEG, and what
// else Leptonica reads) into a page, within kMaxPagePixels. *detail says
// what went wrong.
LoadResult LoadPage(const std::string& path, Binarization method, PackedPage* page, std::string* detail);

// Writes the page as a 1-bit image in the format its extension names (PNG
// when the extension is not one Leptonica writes). Returns false on failure.
bool SavePage(const PackedPage& page, const std::string& path);

// Makes Leptonica keep quiet: the tool reports every failure itself.
void SilenceLeptonica();

}  // namespace vorudizo::cli

#endif
