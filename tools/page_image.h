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

enum class LoadResult { Ok, Missing, Unreadable };

// Reads the first image of `path` (PNG, TIFF, PBM/PGM/PPM, JPEG, and what
// else Leptonica reads) into a page. *detail says what went wrong.
LoadResult LoadPage(const std::string& path, Binarization method, PackedPage* page, std::string* detail);

// Writes the page as a 1-bit image in the format its extension names (PNG
// when the extension is not one Leptonica writes). Returns false on failure.
bool SavePage(const PackedPage& page, const std::string& path);

// Makes Leptonica keep quiet: the tool reports every failure itself.
void SilenceLeptonica();

}  // namespace vorudizo::cli

#endif
