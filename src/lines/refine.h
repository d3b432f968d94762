// Line grouping and refinement: size classes by thickness, the flags of
// every line, the character size and line gap, the slope fit that settles
// the run state, and the classification of lines found along a slant.
#ifndef VORUDIZO_LINES_REFINE_H
#define VORUDIZO_LINES_REFINE_H

#include <cstdint>

#include "base/line_box.h"
#include "direvadi.h"

namespace vorudizo {

struct SizeClass {
    std::int32_t id;             // index in the class array
    std::int32_t meanThickness;  // integer running mean
    std::int32_t memberCount;
};

// classes has room for one class per line.
void GroupLinesBySize(RegionContext* ctx, LineBox* lines, int lineCount, SizeClass* classes, int* classCount);
int RefineLines(RegionContext* ctx, LineBox* lines, int* lineCount, SizeClass* classes, int classCount,
                double factor);
int RefineSingleClass(RegionContext* ctx, LineBox* lines, int* lineCount, SizeClass* classes, int classCount);
// Groups a whole line array by thickness and refines it as after line
// finding: RefineSingleClass for one class, RefineLines with `factor`
// otherwise. 0, RECOG_NO_MEMORY for the class array, or the refinement's
// status; *lineCount may shrink.
int GroupAndRefineLines(RegionContext* ctx, LineBox* lines, int* lineCount, double factor);
// 0, RECOG_NO_MEMORY, or the segment builder's status.
int FitLineSlope(RegionContext* ctx, LineBox* lines, int index);
// After a refinement that left the run RunStraight: whether its slope fit
// found fewer segments than a fit takes (the fitted line's segments stay in
// ctx until the next build) and one of them is a band at least four times as
// long as it is thick. Such a run was never measured straight: slanted lines
// merged into one band leave no blank column (row) along it.
bool StraightForWantOfSegments(const RegionContext* ctx);
// The slanted path's classification: flags the lines by the class nearest
// the starting character size and settles charSize and lineGap; 0, or
// RECOG_NO_LINE_CLASS with no class.
int ClassifyLinesBySize(RegionContext* ctx, LineBox* lines, int lineCount, const SizeClass* classes,
                        int classCount);

}  // namespace vorudizo

#endif
