// The output formats of a page besides the tool's JSON: hOCR, ALTO v4,
// PAGE-XML 2019 and plain text in reading order, with each format's name
// and file-name ending. Every box is the JSON's box: left, top, right and
// bottom with right and bottom exclusive (ALTO: HPOS, VPOS, WIDTH, HEIGHT).
#ifndef VORUDIZO_TOOLS_PAGE_FORMATS_H
#define VORUDIZO_TOOLS_PAGE_FORMATS_H

#include <string>
#include <vector>

#include "page_json.h"

namespace vorudizo::cli {

enum class OutputFormat { Json, Hocr, Alto, PageXml, Text };

struct FormatInfo {
    OutputFormat format;
    const char* name;    // as --format takes it
    const char* ending;  // of the default file DIR/NAME<ending>
};

// Every format in the order of this table: json, hocr, alto, page, txt.
const std::vector<FormatInfo>& Formats();
const FormatInfo& InfoOf(OutputFormat format);

// The page in one format, ending with a newline. `software` names the
// program that made it, for the formats that record it.
std::string RenderPage(OutputFormat format, const PageResult& page, const std::string& software);

// The lines of a region in reading order: horizontal lines top to bottom,
// vertical columns right to left (stable, so lines at one place keep the
// library's order).
std::vector<const LineResult*> LinesInReadingOrder(const RegionResult& region);

// Plain text: every region in the order given, each line of it in reading
// order as one line of text, its characters in the order delivered.
std::string PageText(const PageResult& page);

// Confidence of a candidate's score (0..255, higher is surer) as a share.
double Confidence(int score);

}  // namespace vorudizo::cli

#endif
