// Ink that is plainly no text: drawings and filled shapes beside the text,
// lifted out of the region while its lines are found and recognised, and
// put back before the region call returns.
#ifndef VORUDIZO_PIPELINE_DRAWINGS_H
#define VORUDIZO_PIPELINE_DRAWINGS_H

#include <cstdint>

#include "bitimage/pixel_tests.h"
#include "direvadi.h"
#include "punctuation/ink_components.h"

namespace vorudizo {

// One row's stretch of lifted ink: pixels [x0, x1) of row y.
struct InkRun {
    std::int32_t y;
    std::int32_t x0;
    std::int32_t x1;
};

// The ink lifted from a page, to be put back by RestoreDrawings. Owns `runs`
// (a gate block of `capacity` records, null when empty).
struct LiftedInk {
    Rows rows = nullptr;
    InkRun* runs = nullptr;
    int count = 0;
    int capacity = 0;
    int characterSize = 0;  // pixels, as measured; 0 when not measured
    // The region's labelling with the drawings gone, for the labellings of
    // horizontal lines later in the call; empty for vertical text.
    KeptLabelling labelling;
};

// The region's drawings: 8-connected ink whose box is far larger than the
// region's characters (three character sizes along its longer side and one
// and a half along its shorter), or a solid shape (three fifths of its box
// inked or more) one and a half sizes each way, or two sizes along the lines
// and half a size across them, or four sizes across the lines and half a
// size along them, together with all ink lying inside such a box. A component whose box encloses ten character-sized components
// or more is a frame or a table around the text and stays (the rule steps
// deal with it) when its own ink runs along all four sides of its box;
// one that does not close around them (the dark bands a scan leaves along
// two edges of a page) is lifted alone, the ink inside its box left. The character size is measured from the region's
// components: nine in ten of a text's components are no larger than nine
// tenths of its em. Regions with fewer than eight components of 4 pixels
// or more are left alone. Only pixels inside the region are read or
// cleared. The measured size is kept in lifted->characterSize, and for text
// that is not vertical the labelling in lifted->labelling. 0, or 4 when
// memory is short (then nothing stays lifted).
int LiftRegionDrawings(RegionContext* ctx, LiftedInk* lifted);

// Puts the lifted ink back (it was ink before, so this only sets pixels)
// and releases the runs and the labelling; *lifted is empty afterwards.
void RestoreDrawings(LiftedInk* lifted);

}  // namespace vorudizo

#endif
