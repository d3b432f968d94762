// Line grouping and refinement: size classes by thickness, the flags of
// every line, the character size and line gap, and the slope fit that
// settles the run state.
#ifndef VORUDIZO_PIPELINE_REFINE_H
#define VORUDIZO_PIPELINE_REFINE_H

#include <cstdint>

#include "direvadi.h"
#include "lines/line_box.h"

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

}  // namespace vorudizo

#endif
