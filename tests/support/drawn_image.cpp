// Drawn fixtures for the tests.
#include "drawn_image.h"

#include <algorithm>

namespace vorudizo::test {

// Packs drawn rows of text into a 1-bit page, leftmost pixel in the highest bit, and turns pixels
// back into text for comparison and messages. Every constructor and the assignment fill bits_ and
// then call Relink, because rowTable_ holds raw addresses into bits_ that go stale when that
// buffer is replaced. Drawing and text output both go through set and ink, which share one byte
// and mask calculation. MakeRequest and MakeContext hand out the row table itself, so the image
// must outlive what they return and must not be assigned to meanwhile.
DrawnImage::DrawnImage(const std::vector<std::string>& rows, int width) {
    std::size_t longest = 0;
    for (const auto& r : rows) longest = std::max(longest, r.size());
    width_ = std::max<int>(width, static_cast<int>(longest));
    height_ = static_cast<int>(rows.size());
    bits_.assign(static_cast<std::size_t>(bytesPerRow()) * height_, 0);
    Relink();
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < static_cast<int>(rows[y].size()); ++x) {
            if (rows[y][x] == '#') set(x, y);
        }
    }
}

DrawnImage::DrawnImage(int width, int height) : width_(width), height_(height) {
    bits_.assign(static_cast<std::size_t>(bytesPerRow()) * height_, 0);
    Relink();
}

// A copied rowTable_ would still point at the pixels of other, so only the bits are copied and the
// table is built anew.
DrawnImage::DrawnImage(const DrawnImage& other)
    : width_(other.width_), height_(other.height_), bits_(other.bits_) {
    Relink();
}

DrawnImage& DrawnImage::operator=(const DrawnImage& other) {
    width_ = other.width_;
    height_ = other.height_;
    bits_ = other.bits_;
    Relink();
    return *this;
}

void DrawnImage::Relink() {
    rowTable_.resize(height_);
    for (int y = 0; y < height_; ++y) rowTable_[y] = bits_.data() + static_cast<std::size_t>(y) * bytesPerRow();
}

// Coordinates are not checked: x must lie in [0, width_) and y in [0, height_). With a width of 10
// a row takes 2 bytes, so pixel (9, 1) is in byte 1 * 2 + 1 = 3 under the mask 0x80 >> 1 = 0x40.
bool DrawnImage::ink(int x, int y) const {
    return (bits_[static_cast<std::size_t>(y) * bytesPerRow() + (x >> 3)] & (0x80 >> (x & 7))) != 0;
}

void DrawnImage::set(int x, int y, bool on) {
    std::uint8_t& byte = bits_[static_cast<std::size_t>(y) * bytesPerRow() + (x >> 3)];
    const auto mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
    byte = on ? byte | mask : byte & ~mask;
}

void DrawnImage::fill(int left, int top, int right, int bottom, bool on) {
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) set(x, y, on);
}

std::vector<std::string> DrawnImage::text() const { return text(Rect{0, 0, width_, height_}); }

std::vector<std::string> DrawnImage::text(const Rect& r) const {
    std::vector<std::string> out;
    for (int y = r.top; y < r.bottom; ++y) {
        std::string line;
        for (int x = r.left; x < r.right; ++x) line += ink(x, y) ? '#' : '.';
        out.push_back(line);
    }
    return out;
}

std::string DrawnImage::picture() const {
    std::string out;
    for (const auto& line : text()) out += line + "\n";
    return out;
}

// Whole bytes are compared, so the padding bits right of width_ count too. They start at zero and
// set leaves them so for x below width_, but a write through rows() can make two pages differ
// there.
bool DrawnImage::operator==(const DrawnImage& other) const {
    return width_ == other.width_ && height_ == other.height_ && bits_ == other.bits_;
}

RegionRequest MakeRequest(DrawnImage& image, int direction) {
    return MakeRequest(image, Rect{0, 0, image.width(), image.height()}, direction);
}

RegionRequest MakeRequest(DrawnImage& image, const Rect& region, int direction) {
    RegionRequest request{};
    request.imageWidth = image.width();
    request.imageHeight = image.height();
    request.rows = image.rows();
    request.region = region;
    request.direction = direction;
    return request;
}

RegionContext MakeContext(DrawnImage& image, int direction) {
    return MakeContext(image, Rect{0, 0, image.width(), image.height()}, direction);
}

RegionContext MakeContext(DrawnImage& image, const Rect& region, int direction) {
    constexpr int kStartCharSize = 38;  // pixels
    constexpr int kStartLineGap = 18;   // pixels
    RegionContext ctx{};
    ctx.imageWidth = image.width();
    ctx.imageHeight = image.height();
    ctx.rows = image.rows();
    ctx.region = region;
    ctx.direction = direction;
    ctx.flags = RunUnsettled;
    ctx.charSize = kStartCharSize;
    ctx.lineGap = kStartLineGap;
    ctx.cutParamA = 7;
    ctx.cutParamB = 5;
    return ctx;
}

}  // namespace vorudizo::test
