// A 1-bit line image as the grey picture a scanner would have given: the
// recogniser shrinks or grows every line to its own fixed height, and a
// 1-bit line resampled so loses thin strokes and gains jagged edges that a
// grey one, smoothed beforehand, does not.
#ifndef DIREVADI_GREY_LINE_H
#define DIREVADI_GREY_LINE_H

#include <cstdint>
#include <vector>

#include "line_recognition.h"

namespace direvadi {

// The image blurred by a Gaussian of `sigma` pixels, one byte per pixel,
// row by row (width × height): 0 is full ink, 255 blank. Outside the image
// counts as blank. A sigma of 0 or less gives the image unblurred.
std::vector<std::uint8_t> BlurredGrey(const LineImage& image, double sigma);

// The blur for a line of character size `charSize` (pixels across), in
// pixels: a small share of the size, so that after the recogniser's
// rescaling it stays near one pixel of its own height whatever the size.
double LineBlur(int charSize);

}  // namespace direvadi

#endif
