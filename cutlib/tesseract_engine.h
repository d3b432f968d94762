// The Tesseract engine of the cut library: one Tesseract instance per thread
// and language, made on a thread's first use and kept until the library is
// freed; lines read as one line (horizontal, jpn) or one column (vertical,
// jpn_vert, turned to lie as a line), and single segments read as one
// character.
#ifndef DIREVADI_TESSERACT_ENGINE_H
#define DIREVADI_TESSERACT_ENGINE_H

#include <string>

#include "line_recognition.h"

namespace direvadi::tess {

// Starts the engine with the language data in `dataFolder` (empty:
// Tesseract's own default). Both languages are loaded once on the calling
// thread to see that they exist. 0, or DIREVADI_STATUS_NO_JPN /
// DIREVADI_STATUS_NO_JPN_VERT; on failure whatever ran before stays.
int Start(const std::string& dataFolder);
// Ends every instance of every thread.
void Stop();

// Reads lines with the calling thread's instances: a row or a single
// column in up to four ways (way 0 as one text line in grey, blurred by
// LineBlur; way 1 as a raw line; way 2 as one text line on twice the
// image's margin; way 3 as one text line; the last three in 1 bit), a line
// of several columns in one (as a block).
class ThreadRecogniser : public LineRecogniser {
public:
    int Ways(LineShape shape) const override;
    int ReadLine(const LineImage& image, LineShape shape, int way, std::vector<Symbol>* symbols) override;
};

// How a segment is read alone: as one character, as a raw line (the image
// taken as one line as it is), or as a block (in which Tesseract finds its
// lines).
enum class SegmentMode { Character = 0, RawLine = 1, Block = 2 };

struct SegmentReading {
    int symbols = 0;         // how many symbols Tesseract read
    float confidence = 0.0f; // its confidence (0..100) in the first; 0 when none
};

// Tesseract's reading of segment `index` alone. Returns 0 or a status.
int ReadSegment(const RegionContext& ctx, int index, SegmentMode mode, SegmentReading* reading);

}  // namespace direvadi::tess

#endif
