// Writers of the page formats: a small indenting XML writer with escaping
// that keeps the document well-formed whatever the text, the hOCR, ALTO v4
// and PAGE-XML 2019 documents, and the plain text in reading order.
#include "page_formats.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <utility>

#include "json_writer.h"

namespace vorudizo::cli {

namespace {

// Renders one page result as a complete document in a chosen format. RenderPage picks the writer;
// the hOCR, ALTO and PAGE-XML writers walk regions, lines and characters and feed an XmlWriter,
// which tracks the open elements and escapes text and attribute values. These writers and the
// plain text take their lines from LinesInReadingOrder, so line order agrees between them, and IDs
// are built from positions in that order. JSON is handed on to PageJson.
constexpr int kMaxScore = 255;  // scores run 0..255, higher is surer

using Attributes = std::vector<std::pair<const char*, std::string>>;

// Text as XML 1.0 allows it: markup characters escaped, invalid UTF-8 and
// characters XML cannot hold (controls other than tab, newline and return,
// U+FFFE, U+FFFF) replaced by U+FFFD.
std::string XmlEscaped(std::string_view utf8) {
    // Built by decoding and re-encoding, so the result is valid UTF-8 even when the input is not.
    std::string out;
    size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t cp = DecodeUtf8(utf8, &pos);
        switch (cp) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: {
            // Surrogates need no test here, because DecodeUtf8 has already turned them into
            // U+FFFD. A vertical tab (0x0B) fails the test and is replaced.
            const bool allowed = cp == '\t' || cp == '\n' || cp == '\r' || (cp >= 0x20 && cp != 0xFFFE && cp != 0xFFFF);
            AppendUtf8(&out, allowed ? cp : kReplacementChar);
        }
        }
    }
    return out;
}

// Writes one element per line, indented by depth; Finish closes the
// elements still open. Attribute values and text are escaped here.
class XmlWriter {
public:
    // The declaration goes in at construction because nothing may come before it in an XML
    // document.
    XmlWriter() { out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"; }

    // The line is neither escaped nor indented, so it must already be valid markup.
    void Raw(const std::string& line) { out_ += line + "\n"; }
    void Open(const char* tag, const Attributes& attributes = {}) {
        // The start tag is written before the push, so it is indented at its parent's depth.
        StartTag(tag, attributes);
        out_ += ">\n";
        // Only the pointer is kept until Close, so the tag must outlive the element; the callers
        // pass string literals.
        open_.push_back(tag);
    }
    void Empty(const char* tag, const Attributes& attributes = {}) {
        StartTag(tag, attributes);
        out_ += "/>\n";
    }
    // <tag attributes>text</tag> on one line.
    void Leaf(const char* tag, const std::string& text, const Attributes& attributes = {}) {
        // The text sits directly between the tags, since a line break or indent there would become
        // part of the content.
        StartTag(tag, attributes);
        out_ += ">" + XmlEscaped(text) + "</" + tag + ">\n";
    }
    void Close() {
        assert(!open_.empty());
        const char* tag = open_.back();
        // Popped before indenting, so that the end tag lines up with its start tag.
        open_.pop_back();
        Indent();
        out_ += std::string("</") + tag + ">\n";
    }
    // Closes what is still open and hands over the document.
    std::string Finish() {
        while (!open_.empty()) Close();
        // A member is not moved implicitly on return, hence the explicit move. The buffer is given
        // away, so the writer must not be used afterwards.
        return std::move(out_);
    }

private:
    // Two spaces per open element: with html, body and one div open, the next tag starts after six
    // spaces.
    void Indent() { out_.append(2 * open_.size(), ' '); }
    void StartTag(const char* tag, const Attributes& attributes) {
        Indent();
        out_ += std::string("<") + tag;
        // Only the value is escaped; names are written as they are and must be valid XML names.
        for (const auto& [name, value] : attributes) out_ += std::string(" ") + name + "=\"" + XmlEscaped(value) + "\"";
    }

    std::string out_;
    std::vector<const char*> open_;
};

std::string Number(long long v) { return std::to_string(v); }

// Used for confidences between 0 and 1, which fit the buffer easily: a score of 200 gives 200 /
// 255, written as 0.784.
std::string Decimal(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f", v);
    return buffer;
}

std::string LineText(const LineResult& line) {
    std::string text;
    // Code 0 adds nothing, so the text can hold fewer characters than the line has entries.
    for (const CharResult& ch : line.chars) text += Utf8FromCodeUnit(ch.code);
    return text;
}

// A character without candidates scores 0, which becomes the lowest confidence instead of an
// error.
int FirstScore(const CharResult& ch) { return ch.candidates.empty() ? 0 : ch.candidates[0].score; }

// ID parts: page p, region r, line l, character c, all 1-based.
std::string Id(const char* kind, std::initializer_list<size_t> numbers) {
    // Id("line", {1, 2, 3}) gives "line_1_2_3". The kind keeps IDs of different elements with the
    // same numbers apart.
    std::string id = kind;
    for (const size_t n : numbers) id += "_" + std::to_string(n);
    return id;
}

// A page number of zero or less counts as page 1, so the result can be converted to size_t and
// reduced by one for ppageno without going negative.
int PageNumber(const PageResult& page) { return page.page > 0 ? page.page : 1; }

std::string Bbox(const Rect& r) {
    // The exclusive right and bottom edges are written unchanged: left 10, top 20, right 110,
    // bottom 60 gives "bbox 10 20 110 60".
    return "bbox " + Number(r.left) + " " + Number(r.top) + " " + Number(r.right) + " " + Number(r.bottom);
}

std::string Hocr(const PageResult& page, const std::string& software) {
    XmlWriter xml;
    xml.Raw("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
            "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">");
    xml.Open("html", {{"xmlns", "http://www.w3.org/1999/xhtml"}});
    xml.Open("head");
    xml.Leaf("title", page.image);
    xml.Empty("meta", {{"http-equiv", "Content-Type"}, {"content", "text/html;charset=utf-8"}});
    xml.Empty("meta", {{"name", "ocr-system"}, {"content", software}});
    xml.Empty("meta", {{"name", "ocr-capabilities"}, {"content", "ocr_page ocr_carea ocr_line ocrx_cinfo"}});
    xml.Close();
    xml.Open("body");
    // Held as size_t because Id takes a list of size_t, and braces do not allow narrowing from
    // int.
    const size_t p = PageNumber(page);
    // IDs count pages from 1 but ppageno counts from 0, so page 1 has ppageno 0. The quotes around
    // the image name are escaped with the rest of the attribute.
    xml.Open("div", {{"class", "ocr_page"},
                     {"id", Id("page", {p})},
                     {"title", "image \"" + page.image + "\"; " + Bbox(Rect{0, 0, page.width, page.height}) +
                                   "; ppageno " + Number(static_cast<long long>(p) - 1)}});
    for (size_t r = 0; r < page.regions.size(); ++r) {
        const RegionResult& region = page.regions[r];
        xml.Open("div", {{"class", "ocr_carea"}, {"id", Id("block", {p, r + 1})}, {"title", Bbox(region.rect)}});
        // The l in the IDs below is the position in reading order, not the position in
        // region.lines.
        const std::vector<const LineResult*> lines = LinesInReadingOrder(region);
        for (size_t l = 0; l < lines.size(); ++l) {
            xml.Open("span", {{"class", "ocr_line"}, {"id", Id("line", {p, r + 1, l + 1})}, {"title", Bbox(lines[l]->box)}});
            for (size_t c = 0; c < lines[l]->chars.size(); ++c) {
                const CharResult& ch = lines[l]->chars[c];
                // x_wconf is a whole percentage: a score of 200 gives 78.43, rounded to 78.
                const long long wconf = std::lround(100.0 * Confidence(FirstScore(ch)));
                xml.Leaf("span", Utf8FromCodeUnit(ch.code),
                         {{"class", "ocrx_cinfo"},
                          {"id", Id("char", {p, r + 1, l + 1, c + 1})},
                          {"title", Bbox(ch.box) + "; x_wconf " + Number(wconf)}});
            }
            xml.Close();
        }
        xml.Close();
    }
    // Finish closes the page div, body and html, which are still open here.
    return xml.Finish();
}

Attributes AltoBox(const char* idKind, std::initializer_list<size_t> numbers, const Rect& r) {
    // With exclusive right and bottom edges the plain difference is the size: left 10 and right
    // 110 give WIDTH 100.
    return {{"ID", Id(idKind, numbers)},
            {"HPOS", Number(r.left)},
            {"VPOS", Number(r.top)},
            {"WIDTH", Number(r.right - r.left)},
            {"HEIGHT", Number(r.bottom - r.top)}};
}

Rect CharsUnion(const LineResult& line) {
    // The line must have at least one character, as front() on an empty vector is undefined; both
    // callers test for that first.
    Rect box = line.chars.front().box;
    for (const CharResult& ch : line.chars) box = UnionBox(box, ch.box);
    return box;
}

// One TextBlock per region, one TextLine per line, and in it one String
// (the line's characters, which carry no spaces) holding a Glyph per
// character. A line without characters has no String and is left out, as
// ALTO's TextLine needs one.
std::string Alto(const PageResult& page, const std::string& software) {
    XmlWriter xml;
    xml.Open("alto", {{"xmlns", "http://www.loc.gov/standards/alto/ns-v4#"},
                      {"xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance"},
                      {"xsi:schemaLocation",
                       "http://www.loc.gov/standards/alto/ns-v4# http://www.loc.gov/alto/v4/alto-4-2.xsd"}});
    xml.Open("Description");
    xml.Leaf("MeasurementUnit", "pixel");
    xml.Open("sourceImageInformation");
    xml.Leaf("fileName", page.image);
    xml.Close();
    xml.Open("Processing", {{"ID", "processing_1"}});
    xml.Open("processingSoftware");
    xml.Leaf("softwareName", software);
    // This and the next two calls close processingSoftware, Processing and Description, so that
    // Layout becomes a sibling of Description.
    xml.Close();
    xml.Close();
    xml.Close();
    xml.Open("Layout");
    const size_t p = PageNumber(page);
    const Rect whole{0, 0, page.width, page.height};
    xml.Open("Page", {{"ID", Id("page", {p})},
                      {"PHYSICAL_IMG_NR", Number(static_cast<long long>(p))},
                      {"WIDTH", Number(page.width)},
                      {"HEIGHT", Number(page.height)}});
    xml.Open("PrintSpace", AltoBox("space", {p}, whole));
    for (size_t r = 0; r < page.regions.size(); ++r) {
        const RegionResult& region = page.regions[r];
        xml.Open("TextBlock", AltoBox("block", {p, r + 1}, region.rect));
        const std::vector<const LineResult*> lines = LinesInReadingOrder(region);
        for (size_t l = 0; l < lines.size(); ++l) {
            const LineResult& line = *lines[l];
            // The index still advances, so a skipped line leaves a gap in the IDs, and the
            // remaining lines keep the same line IDs as in hOCR and PAGE-XML.
            if (line.chars.empty()) continue;
            xml.Open("TextLine", AltoBox("line", {p, r + 1, l + 1}, line.box));
            // The String gets the union of its character boxes, which may differ from the box of
            // the line around it.
            Attributes string = AltoBox("string", {p, r + 1, l + 1}, CharsUnion(line));
            string.emplace_back("CONTENT", LineText(line));
            xml.Open("String", string);
            for (size_t c = 0; c < line.chars.size(); ++c) {
                const CharResult& ch = line.chars[c];
                Attributes glyph = AltoBox("glyph", {p, r + 1, l + 1, c + 1}, ch.box);
                glyph.emplace_back("CONTENT", Utf8FromCodeUnit(ch.code));
                // GC is a share from 0 to 1, unlike the percentage in hOCR.
                glyph.emplace_back("GC", Decimal(Confidence(FirstScore(ch))));
                xml.Empty("Glyph", glyph);
            }
            // Closes String, and the next call closes TextLine; the glyphs were written as empty
            // elements and need no close.
            xml.Close();
            xml.Close();
        }
        xml.Close();
    }
    return xml.Finish();
}

std::string Points(const Rect& r) {
    const std::string l = Number(r.left), t = Number(r.top), rt = Number(r.right), b = Number(r.bottom);
    // Corners run clockwise on the page from the top left: left 10, top 20, right 110, bottom 60
    // gives "10,20 110,20 110,60 10,60".
    return l + "," + t + " " + rt + "," + t + " " + rt + "," + b + " " + l + "," + b;
}

std::string UtcNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    // gmtime_r fills the local struct instead of shared static storage, and its UTC result is what
    // the literal Z in the format claims.
    gmtime_r(&now, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buffer;
}

// Adds to whichever element the caller has open and leaves that element open.
void PageTextEquiv(XmlWriter* xml, const std::string& text, const Attributes& attributes = {}) {
    xml->Open("TextEquiv", attributes);
    xml->Leaf("Unicode", text);
    xml->Close();
}

// One TextRegion per region with its reading direction and line order (top
// to bottom in lines stacked right to left for vertical text), one TextLine
// per line, one Word per line (the characters carry no spaces) and a Glyph
// per character; the reading order lists the regions as given.
std::string PageXml(const PageResult& page, const std::string& software) {
    XmlWriter xml;
    constexpr const char* kNamespace = "http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15";
    xml.Open("PcGts", {{"xmlns", kNamespace},
                       {"xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance"},
                       {"xsi:schemaLocation", std::string(kNamespace) + " " + kNamespace + "/pagecontent.xsd"}});
    xml.Open("Metadata");
    xml.Leaf("Creator", software);
    // Read once, so that Created and LastChange hold the same time.
    const std::string now = UtcNow();
    xml.Leaf("Created", now);
    xml.Leaf("LastChange", now);
    xml.Close();
    const size_t p = PageNumber(page);
    xml.Open("Page", {{"imageFilename", page.image}, {"imageWidth", Number(page.width)}, {"imageHeight", Number(page.height)}});
    // Without regions the whole element is left out, so no ordered group is written with nothing
    // in it.
    if (!page.regions.empty()) {
        xml.Open("ReadingOrder");
        xml.Open("OrderedGroup", {{"id", Id("order", {p})}});
        // The index counts from 0 while region IDs count from 1, so on page 1 index 0 refers to
        // region_1_1. These references must match the IDs given to the TextRegion elements below.
        for (size_t r = 0; r < page.regions.size(); ++r)
            xml.Empty("RegionRefIndexed", {{"index", Number(static_cast<long long>(r))}, {"regionRef", Id("region", {p, r + 1})}});
        xml.Close();
        xml.Close();
    }
    for (size_t r = 0; r < page.regions.size(); ++r) {
        const RegionResult& region = page.regions[r];
        const bool vertical = region.direction == RECOG_VERTICAL;
        const char* reading = vertical ? "top-to-bottom" : "left-to-right";
        xml.Open("TextRegion", {{"id", Id("region", {p, r + 1})},
                                {"type", "paragraph"},
                                {"readingDirection", reading},
                                {"textLineOrder", vertical ? "right-to-left" : "top-to-bottom"}});
        xml.Empty("Coords", {{"points", Points(region.rect)}});
        const std::vector<const LineResult*> lines = LinesInReadingOrder(region);
        std::string regionText;
        for (size_t l = 0; l < lines.size(); ++l) {
            const LineResult& line = *lines[l];
            const std::string text = LineText(line);
            // The newline goes between lines and not after the last one. A line without text still
            // adds its separator, which shows as a blank line.
            regionText += (l == 0 ? "" : "\n") + text;
            xml.Open("TextLine", {{"id", Id("line", {p, r + 1, l + 1})}, {"readingDirection", reading}});
            xml.Empty("Coords", {{"points", Points(line.box)}});
            // Unlike in ALTO, a line without characters keeps its TextLine with coordinates and
            // empty text. Only the Word is skipped, as CharsUnion needs a character.
            if (!line.chars.empty()) {
                xml.Open("Word", {{"id", Id("word", {p, r + 1, l + 1})}, {"readingDirection", reading}});
                xml.Empty("Coords", {{"points", Points(CharsUnion(line))}});
                for (size_t c = 0; c < line.chars.size(); ++c) {
                    const CharResult& ch = line.chars[c];
                    xml.Open("Glyph", {{"id", Id("glyph", {p, r + 1, l + 1, c + 1})}});
                    xml.Empty("Coords", {{"points", Points(ch.box)}});
                    // Confidence is given for glyphs only; the text of words, lines and regions
                    // carries none.
                    PageTextEquiv(&xml, Utf8FromCodeUnit(ch.code), {{"conf", Decimal(Confidence(FirstScore(ch)))}});
                    xml.Close();
                }
                PageTextEquiv(&xml, text);
                xml.Close();
            }
            PageTextEquiv(&xml, text);
            xml.Close();
        }
        // Written after the lines because regionText is complete only then, and because the schema
        // places TextEquiv behind the child elements.
        PageTextEquiv(&xml, regionText);
        xml.Close();
    }
    return xml.Finish();
}

}  // namespace

const std::vector<FormatInfo>& Formats() {
    // Built once on first use and never changed, so references to its entries stay valid until the
    // program ends.
    static const std::vector<FormatInfo> formats = {
        {OutputFormat::Json, "json", ".json"},          {OutputFormat::Hocr, "hocr", ".hocr"},
        {OutputFormat::Alto, "alto", ".alto.xml"},      {OutputFormat::PageXml, "page", ".page.xml"},
        {OutputFormat::Text, "txt", ".txt"},
    };
    return formats;
}

const FormatInfo& InfoOf(OutputFormat format) {
    for (const FormatInfo& info : Formats()) {
        if (info.format == format) return info;
    }
    assert(false && "every format is in the table");
    // With asserts compiled out, an unknown format falls back to the first entry, which is JSON.
    return Formats().front();
}

// Out-of-range scores are clamped, so -5 gives 0 and 300 gives 1. The cast to double avoids an
// integer division that would give 0 for every score below 255.
double Confidence(int score) { return static_cast<double>(std::clamp(score, 0, kMaxScore)) / kMaxScore; }

// Horizontal lines top to bottom, vertical columns right to left. A line
// delivered right after one it shares rows (columns) with never goes before
// it: a tall head that the library delivers before the two lines it spans,
// or a closing bracket after them, keeps its place in the library's order.
std::vector<const LineResult*> LinesInReadingOrder(const RegionResult& region) {
    const bool vertical = region.direction == RECOG_VERTICAL;
    struct Keyed {
        long long key;
        const LineResult* line;
    };
    std::vector<Keyed> lines;
    for (const LineResult& line : region.lines) {
        // Smaller keys come first. The right edge is negated so that the rightmost column leads:
        // right edges 500 and 400 give keys -500 and -400.
        long long key = vertical ? -static_cast<long long>(line.box.right) : line.box.top;
        if (!lines.empty()) {
            const Rect& before = lines.back().line->box;
            // Boxes are half-open, so lines that merely touch do not count as sharing. The
            // comparison is only with the line delivered just before.
            const bool shared = vertical ? line.box.left < before.right && before.left < line.box.right
                                         : line.box.top < before.bottom && before.top < line.box.bottom;
            // Raises the key to the previous line's, already raised, key. If a line spans rows 100
            // to 200 and the next spans 90 to 140, the second key goes from 90 to 100, and the tie
            // leaves it second.
            if (shared) key = std::max(key, lines.back().key);
        }
        lines.push_back({key, &line});
    }
    // The sort must be stable: raised keys are equal to their predecessor's, and only the delivery
    // order then keeps the two lines in place.
    std::stable_sort(lines.begin(), lines.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    // The pointers lead into region.lines, so the result is usable only while the region exists
    // and its lines are not changed.
    std::vector<const LineResult*> ordered;
    for (const Keyed& k : lines) ordered.push_back(k.line);
    return ordered;
}

std::string PageText(const PageResult& page) {
    std::string text;
    for (const RegionResult& region : page.regions) {
        // A line without characters gives a blank line, and nothing marks the border between
        // regions. A page without lines gives an empty text.
        for (const LineResult* line : LinesInReadingOrder(region)) text += LineText(*line) + "\n";
    }
    return text;
}

std::string RenderPage(OutputFormat format, const PageResult& page, const std::string& software) {
    switch (format) {
    // The newline is added here; the XML documents already end with the one that Close writes.
    case OutputFormat::Json: return PageJson(page) + "\n";
    case OutputFormat::Hocr: return Hocr(page, software);
    case OutputFormat::Alto: return Alto(page, software);
    case OutputFormat::PageXml: return PageXml(page, software);
    case OutputFormat::Text: return PageText(page);
    }
    // Reached only by a value outside the enumerators. Leaving out a default case lets the
    // compiler warn when a new format is not handled.
    return {};
}

}  // namespace vorudizo::cli
