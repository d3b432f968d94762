// Drawn fixtures: rows of text such as "..##...#" ('#' ink, anything else
// blank) turned into a 1-bit page with a row-pointer table, and back, so a
// test shows the pixels it is about and a failure prints them.
#ifndef VORUDIZO_TESTS_SUPPORT_DRAWN_IMAGE_H
#define VORUDIZO_TESTS_SUPPORT_DRAWN_IMAGE_H

#include <cstdint>
#include <string>
#include <vector>

#include "direvadi.h"
#include "vorudizo.h"

namespace vorudizo::test {

class DrawnImage {
public:
    // Rows may differ in length; the width is the longest row unless a
    // larger `width` is given. Pixels beyond a row's text are blank.
    explicit DrawnImage(const std::vector<std::string>& rows, int width = 0);
    // A blank page of the given size.
    DrawnImage(int width, int height);

    DrawnImage(const DrawnImage& other);
    DrawnImage& operator=(const DrawnImage& other);

    int width() const { return width_; }
    int height() const { return height_; }
    int bytesPerRow() const { return (width_ + 7) / 8; }
    std::uint8_t** rows() { return rowTable_.data(); }

    bool ink(int x, int y) const;
    void set(int x, int y, bool ink = true);
    // Fills the half-open rectangle [left, right) x [top, bottom).
    void fill(int left, int top, int right, int bottom, bool ink = true);

    // The pixels of a rectangle (the whole page by default) as text.
    std::vector<std::string> text() const;
    std::vector<std::string> text(const Rect& rect) const;
    std::string picture() const;  // text() joined with newlines, for messages

    bool operator==(const DrawnImage& other) const;
    // Raw bytes of every row, for comparing a page before and after a call.
    std::vector<std::uint8_t> bytes() const { return bits_; }

private:
    void Relink();

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> bits_;
    std::vector<std::uint8_t*> rowTable_;
};

// A RegionRequest over the whole of `image` (or `region`) with no callbacks.
RegionRequest MakeRequest(DrawnImage& image, int direction = RECOG_HORIZONTAL);
RegionRequest MakeRequest(DrawnImage& image, const Rect& region, int direction = RECOG_HORIZONTAL);

// A region context over `image` (or `region` of it) with the values a
// region call starts with, and no ring or segments.
RegionContext MakeContext(DrawnImage& image, int direction = RECOG_HORIZONTAL);
RegionContext MakeContext(DrawnImage& image, const Rect& region, int direction = RECOG_HORIZONTAL);

}  // namespace vorudizo::test

#endif
