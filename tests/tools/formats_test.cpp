// The page formats besides JSON, as the tool writes them for sample pages:
// hOCR, ALTO and PAGE-XML parse as XML (libxml2, no recovery) whatever the
// image's file name holds, and carry exactly the JSON's regions, lines,
// characters and texts; the plain text holds the same lines. The reading
// order of the text is checked on a constructed page.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>

#include "cli_runner.h"
#include "page_formats.h"

namespace vorudizo::test {
namespace {

namespace fs = std::filesystem;

using Box = std::array<long long, 4>;  // left, top, right, bottom; right and bottom exclusive

// One character reduced to what the JSON and each XML format must agree on. The confidence is not
// part of it; the XML readers check that separately, by range.
struct CharEntry {
    Box box{};
    std::string text;
    bool operator==(const CharEntry& o) const { return box == o.box && text == o.text; }
};
struct LineEntry {
    Box box{};
    std::vector<CharEntry> chars;
    bool operator==(const LineEntry& o) const { return box == o.box && chars == o.chars; }
    // Boxes compare left first, then top, right and bottom, so {10,0,20,90} comes before
    // {30,0,40,90}. This is only a common order for comparing, not the reading order.
    bool operator<(const LineEntry& o) const { return box < o.box; }
};
struct RegionEntry {
    Box rect{};
    std::vector<LineEntry> lines;  // sorted by box: the formats list them in reading order
    bool operator==(const RegionEntry& o) const { return rect == o.rect && lines == o.lines; }
};
using PageEntries = std::vector<RegionEntry>;

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "[" << b[0] << "," << b[1] << "," << b[2] << "," << b[3] << "]";
}
// Lets a failed comparison of pages print boxes and texts instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const RegionEntry& r) {
    out << "region " << r.rect << ":";
    for (const LineEntry& line : r.lines) {
        out << " line " << line.box << "{";
        for (const CharEntry& ch : line.chars) out << ch.box << ch.text;
        out << "}";
    }
    return out;
}

Box JsonBox(const JsonValue& v) {
    return {static_cast<long long>(v.items.at(0).number), static_cast<long long>(v.items.at(1).number),
            static_cast<long long>(v.items.at(2).number), static_cast<long long>(v.items.at(3).number)};
}

// Builds the list the XML readers are compared with. Regions keep the order of the JSON, so their
// order is checked too, while lines are sorted within their region.
PageEntries FromJson(const JsonValue& page, bool dropEmptyLines) {
    PageEntries regions;
    for (const JsonValue& region : page.Find("regions")->items) {
        RegionEntry entry{JsonBox(*region.Find("rect")), {}};
        for (const JsonValue& line : region.Find("lines")->items) {
            LineEntry l{JsonBox(*line.Find("box")), {}};
            for (const JsonValue& ch : line.Find("chars")->items) l.chars.push_back({JsonBox(*ch.Find("box")), ch.Find("text")->text});
            // With dropEmptyLines set, a line whose chars are empty is skipped, but its region
            // stays in the list even when no line is left in it.
            if (!dropEmptyLines || !l.chars.empty()) entry.lines.push_back(std::move(l));
        }
        std::sort(entry.lines.begin(), entry.lines.end());
        regions.push_back(std::move(entry));
    }
    return regions;
}

// ---- XML reading through libxml2 ----

struct DocDeleter {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct ContextDeleter {
    void operator()(xmlXPathContext* c) const { xmlXPathFreeContext(c); }
};

class Xml {
public:
    // Parses strictly (no recovery, no network); ok() is false when the
    // document is not well-formed.
    Xml(const std::string& text, std::initializer_list<std::pair<const char*, const char*>> namespaces)
        : doc_(xmlReadMemory(text.data(), static_cast<int>(text.size()), "page.xml", "UTF-8", XML_PARSE_NONET)) {
        // After a failed parse context_ stays null, and Select would dereference it, so callers
        // check ok() first.
        if (!doc_) return;
        context_.reset(xmlXPathNewContext(doc_.get()));
        for (const auto& [prefix, uri] : namespaces)
            xmlXPathRegisterNs(context_.get(), reinterpret_cast<const xmlChar*>(prefix), reinterpret_cast<const xmlChar*>(uri));
    }
    bool ok() const { return doc_ != nullptr; }

    std::vector<xmlNode*> Select(const char* path, xmlNode* from = nullptr) const {
        // The context keeps its node between calls, so it is set anew each time. A relative path
        // such as "a:TextLine" starts at this node, while one that begins with a slash starts at
        // the document whatever the node is.
        context_->node = from != nullptr ? from : xmlDocGetRootElement(doc_.get());
        std::vector<xmlNode*> nodes;
        xmlXPathObject* result = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(path), context_.get());
        // A path that cannot be evaluated, for example one with an unregistered prefix, marks the
        // test as failed and yields no nodes.
        EXPECT_NE(result, nullptr) << path;
        if (result == nullptr) return nodes;
        if (result->nodesetval != nullptr) {
            for (int i = 0; i < result->nodesetval->nodeNr; ++i) nodes.push_back(result->nodesetval->nodeTab[i]);
        }
        // This frees only the result and its node list. The nodes belong to doc_, so the returned
        // pointers hold as long as this object lives.
        xmlXPathFreeObject(result);
        return nodes;
    }

    static std::string Attribute(xmlNode* node, const char* name) {
        // xmlGetProp returns a copy that the caller must free. A missing attribute comes out as an
        // empty string, the same as one that is present but empty.
        xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
        std::string text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
        xmlFree(value);
        return text;
    }
    static std::string Content(xmlNode* node) {
        // This joins the text of the node and all its descendants with entities resolved, so
        // "&amp;" comes back as "&"; white space inside the element counts as well.
        xmlChar* value = xmlNodeGetContent(node);
        std::string text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
        xmlFree(value);
        return text;
    }

private:
    std::unique_ptr<xmlDoc, DocDeleter> doc_;
    // Declared after doc_ so that it is destroyed first, since the context refers to the document.
    std::unique_ptr<xmlXPathContext, ContextDeleter> context_;
};

// "bbox 1 2 3 4; x_wconf 90" -> the box, and the x_wconf (-1 when absent).
Box HocrBox(const std::string& title, long long* wconf = nullptr) {
    Box b{-1, -1, -1, -1};
    // Reading starts right after "bbox ", which is five characters long. From "bbox 10 20 30 40;
    // x_wconf 90" the four numbers are taken and the semicolon is left unread.
    std::istringstream in(title.substr(title.find("bbox ") + 5));
    in >> b[0] >> b[1] >> b[2] >> b[3];
    if (wconf != nullptr) {
        const size_t at = title.find("x_wconf ");
        *wconf = at == std::string::npos ? -1 : std::stoll(title.substr(at + 8));
    }
    return b;
}

Box AltoBox(xmlNode* node) {
    const auto number = [&](const char* name) { return std::stoll(Xml::Attribute(node, name)); };
    // ALTO gives a position and a size, so HPOS 10 with WIDTH 50 becomes left 10 and an exclusive
    // right of 60. A missing attribute reads as an empty string, on which std::stoll throws.
    return {number("HPOS"), number("VPOS"), number("HPOS") + number("WIDTH"), number("VPOS") + number("HEIGHT")};
}

// The first child element of that name.
xmlNode* Child(xmlNode* node, const char* name) {
    for (xmlNode* c = node->children; c != nullptr; c = c->next) {
        // White space between elements is a text node of its own, hence the type check. The name
        // is compared without its namespace, and deeper descendants are not searched.
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, reinterpret_cast<const xmlChar*>(name))) return c;
    }
    return nullptr;
}

// The bounding box of a PAGE polygon "x,y x,y ...".
Box PagePointsBox(xmlNode* coords) {
    std::istringstream in(Xml::Attribute(coords, "points"));
    // The box starts inside out so that the first point sets all four sides. "10,20 60,20 60,80
    // 10,80" gives {10,20,60,80}; the maxima are used as they stand, so the polygon must carry the
    // exclusive right and bottom.
    Box b{LLONG_MAX, LLONG_MAX, LLONG_MIN, LLONG_MIN};
    long long x = 0, y = 0;
    char comma = 0;
    // The loop ends at the first thing that is not a pair. Without any point the box stays inside
    // out and equals no real one.
    while (in >> x >> comma >> y) {
        b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
    }
    return b;
}

// Reads regions, lines and characters with one XPath per level and a reader
// of a node's box and text.
struct XmlShape {
    // Evaluated from the root element, so the paths here are absolute, while those for lines and
    // characters are relative to the node found one level above.
    const char* regions;
    const char* lines;  // from a region
    const char* chars;  // from a line
    std::function<Box(xmlNode*)> box;
    std::function<std::string(xmlNode*)> text;
    // FromXml calls this for each character without testing it, and an empty std::function would
    // throw, so every shape must set it.
    std::function<void(xmlNode*)> checkChar;  // what else a character must carry
};

// The counterpart of FromJson for the XML formats. It keeps lines without characters, so one
// written to ALTO by mistake would show up as a difference.
PageEntries FromXml(const Xml& xml, const XmlShape& shape) {
    PageEntries regions;
    for (xmlNode* region : xml.Select(shape.regions)) {
        RegionEntry entry{shape.box(region), {}};
        for (xmlNode* line : xml.Select(shape.lines, region)) {
            LineEntry l{shape.box(line), {}};
            for (xmlNode* ch : xml.Select(shape.chars, line)) {
                l.chars.push_back({shape.box(ch), shape.text(ch)});
                shape.checkChar(ch);
            }
            entry.lines.push_back(std::move(l));
        }
        std::sort(entry.lines.begin(), entry.lines.end());
        regions.push_back(std::move(entry));
    }
    return regions;
}

void ExpectConfidenceShare(const std::string& text, const char* what) {
    // std::stod throws on an empty string, so a missing attribute has to stop here. The assertion
    // leaves only this function; the caller goes on with the next character.
    ASSERT_FALSE(text.empty()) << what;
    const double v = std::stod(text);
    EXPECT_TRUE(v >= 0 && v <= 1) << what << " " << text;
}

// The prefixes in these paths must be the ones the test registers with its Xml object. The class
// tests compare the whole attribute, so an element with a second class would not be found.
const XmlShape kHocr = {
    "//h:div[@class='ocr_page']/h:div[@class='ocr_carea']", "h:span[@class='ocr_line']", "h:span[@class='ocrx_cinfo']",
    [](xmlNode* n) { return HocrBox(Xml::Attribute(n, "title")); },
    [](xmlNode* n) { return Xml::Content(n); },
    [](xmlNode* n) {
        // An absent x_wconf comes back as -1 and fails the range check, which makes the confidence
        // mandatory for each character.
        long long wconf = -1;
        HocrBox(Xml::Attribute(n, "title"), &wconf);
        EXPECT_TRUE(wconf >= 0 && wconf <= 100) << Xml::Attribute(n, "title");
    }};

// The step through a:String collects the glyphs of all strings of a line in document order, so the
// way a line is split into strings does not affect the comparison.
const XmlShape kAlto = {
    "/a:alto/a:Layout/a:Page/a:PrintSpace/a:TextBlock", "a:TextLine", "a:String/a:Glyph", AltoBox,
    [](xmlNode* n) { return Xml::Attribute(n, "CONTENT"); },
    [](xmlNode* n) { ExpectConfidenceShare(Xml::Attribute(n, "GC"), "GC"); }};

const XmlShape kPage = {
    "/p:PcGts/p:Page/p:TextRegion", "p:TextLine", "p:Word/p:Glyph",
    [](xmlNode* n) {
        // Regions, lines and glyphs each hold their own Coords as a direct child, so one reader
        // serves all three levels. A missing one is reported and gives a zero box rather than a
        // null access.
        xmlNode* coords = Child(n, "Coords");
        EXPECT_NE(coords, nullptr) << "no Coords";
        return coords != nullptr ? PagePointsBox(coords) : Box{};
    },
    [](xmlNode* n) {
        xmlNode* equiv = Child(n, "TextEquiv");
        xmlNode* unicode = equiv != nullptr ? Child(equiv, "Unicode") : nullptr;
        EXPECT_NE(unicode, nullptr) << "a Glyph without TextEquiv/Unicode";
        return unicode != nullptr ? Xml::Content(unicode) : std::string();
    },
    [](xmlNode* n) {
        xmlNode* equiv = Child(n, "TextEquiv");
        // A missing TextEquiv is passed over here because the text reader, which FromXml calls
        // first for the same glyph, has already reported it.
        if (equiv != nullptr) ExpectConfidenceShare(Xml::Attribute(equiv, "conf"), "conf");
    }};

struct FormatPageCase {
    const char* image;
    const char* direction;
    std::vector<std::string> extra;  // mode and regions
};

// The JSON of the same run is the reference for every other format, so the test checks that the
// formats agree with each other, not that the recognition is right.
TEST_F(Cli, XmlFormatsAreWellFormedAndCarryTheJsonBoxesAndTheTextItsLines) {
    // A file name with XML's markup characters and a byte that is not UTF-8.
    const fs::path odd = dir_ / "odd & <name> \"q\" 'a' \xE9.png";
    fs::copy_file(Sample("ruled.png"), odd);
    const FormatPageCase cases[] = {
        {"horizontal.png", "horizontal", {}},
        {"vertical.png", "vertical", {}},
        {"punctuation.png", "horizontal", {"--mode", "line", "--region", "20,20,700,90", "--region", "20,100,700,180"}},
        {"tall.png", "horizontal", {"--region", "0,0,720,420", "--region", "0,420,720,840"}},
    };
    // The path is kept apart from the case because the oddly named copy lies in the scratch
    // folder, not among the samples.
    std::vector<std::pair<std::string, FormatPageCase>> runs;
    for (const FormatPageCase& c : cases) runs.emplace_back(Sample(c.image), c);
    runs.emplace_back(odd.string(), FormatPageCase{"odd", "horizontal", {"--mode", "char", "--region", "10,10,60,60"}});
    for (const auto& [image, c] : runs) {
        SCOPED_TRACE(image);
        // Formats are given both as a comma list and by a repeated option, and all five outputs
        // are read below, so the two ways must add up. The runs share one output folder; the image
        // stems differ, so no run reads the files of another.
        std::vector<std::string> args = {"--quiet", "--out", Out(), "--direction", c.direction,
                                         "--format", "json,hocr", "--format", "alto,page,txt"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        args.push_back(image);
        const CliRun run = RunCli(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string name = fs::path(image).stem().string();
        const auto output = [&](const char* ending) { return ReadFile(fs::path(Out()) / (name + ending)); };
        const JsonValue json = ParseOrFail(output(".json"));
        const PageEntries expected = FromJson(json, false);
        // An empty reference would let the comparisons below pass without checking anything, and
        // the next assertion indexes the first region.
        ASSERT_FALSE(expected.empty());
        ASSERT_FALSE(expected[0].lines.empty());

        // The URI must match the document's namespace exactly; otherwise the paths find nothing
        // and the comparison with the non-empty reference fails.
        const Xml hocr(output(".hocr"), {{"h", "http://www.w3.org/1999/xhtml"}});
        ASSERT_TRUE(hocr.ok()) << "hOCR is not well-formed";
        EXPECT_EQ(FromXml(hocr, kHocr), expected) << "hOCR";
        // Asserted rather than expected, because the next line takes the first element of the same
        // selection.
        ASSERT_EQ(hocr.Select("//h:div[@class='ocr_page']").size(), 1u);
        const std::string pageTitle = Xml::Attribute(hocr.Select("//h:div[@class='ocr_page']")[0], "title");
        EXPECT_EQ(HocrBox(pageTitle), (Box{0, 0, static_cast<long long>(json.Find("width")->number),
                                            static_cast<long long>(json.Find("height")->number)}));

        const Xml alto(output(".alto.xml"), {{"a", "http://www.loc.gov/standards/alto/ns-v4#"}});
        ASSERT_TRUE(alto.ok()) << "ALTO is not well-formed";
        // ALTO's TextLine needs a String, so a line without characters is left out.
        EXPECT_EQ(FromXml(alto, kAlto), FromJson(json, true)) << "ALTO";
        // A string repeats its glyphs' text in its own CONTENT, so glyphs "a" and "b" require "ab"
        // there.
        for (xmlNode* string : alto.Select("//a:String")) {
            std::string glyphs;
            for (xmlNode* glyph : alto.Select("a:Glyph", string)) glyphs += Xml::Attribute(glyph, "CONTENT");
            EXPECT_EQ(Xml::Attribute(string, "CONTENT"), glyphs);
        }

        const Xml page(output(".page.xml"), {{"p", "http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15"}});
        ASSERT_TRUE(page.ok()) << "PAGE-XML is not well-formed";
        EXPECT_EQ(FromXml(page, kPage), expected) << "PAGE-XML";
        const bool vertical = std::string(c.direction) == "vertical";
        for (xmlNode* region : page.Select("//p:TextRegion")) {
            // In vertical text the characters run down and the columns follow from right to left;
            // in horizontal text the characters run to the right and the lines go down.
            EXPECT_EQ(Xml::Attribute(region, "readingDirection"), vertical ? "top-to-bottom" : "left-to-right");
            EXPECT_EQ(Xml::Attribute(region, "textLineOrder"), vertical ? "right-to-left" : "top-to-bottom");
        }
        // Only the number of references is compared here, one for each region.
        EXPECT_EQ(page.Select("//p:ReadingOrder//p:RegionRefIndexed").size(), expected.size());

        // The text: one line per line of the JSON, holding that line's characters.
        std::vector<std::string> textLines = Lines(output(".txt"));
        std::vector<std::string> jsonLines;
        for (const RegionEntry& region : expected) {
            for (const LineEntry& line : region.lines) {
                std::string text;
                for (const CharEntry& ch : line.chars) text += ch.text;
                jsonLines.push_back(text);
            }
        }
        // The text is in reading order and the reference is sorted by box, so both are sorted to
        // compare just the contents. Repeated and empty lines still have to occur equally often.
        std::sort(textLines.begin(), textLines.end());
        std::sort(jsonLines.begin(), jsonLines.end());
        EXPECT_EQ(textLines, jsonLines);
    }
}

// ---- reading order of the text, on a constructed page ----

cli::LineResult Line(Rect box, const char* letters) {
    cli::LineResult line;
    line.box = box;
    for (const char* c = letters; *c != '\0'; ++c) {
        cli::CharResult ch;
        ch.box = box;
        // The digit '0' in letters stands for code 0, so "e0f" makes three characters of which the
        // middle one has no text. All characters share the line's box.
        ch.code = static_cast<std::uint16_t>(*c == '0' ? 0 : *c);
        line.chars.push_back(ch);
    }
    return line;
}

TEST(PageText, HorizontalLinesTopToBottomVerticalColumnsRightToLeftRegionsAsGiven) {
    cli::PageResult page;
    cli::RegionResult vertical;
    vertical.direction = RECOG_VERTICAL;
    // Delivered left to right; a column at the same place as another keeps
    // its place after it.
    vertical.lines = {Line({10, 0, 20, 90}, "ab"), Line({50, 0, 60, 90}, "cd"), Line({30, 0, 40, 90}, "e0f"),
                      Line({50, 100, 60, 190}, "g")};
    cli::RegionResult horizontal;
    horizontal.direction = RECOG_HORIZONTAL;
    horizontal.lines = {Line({0, 300, 90, 310}, "hi"), Line({0, 200, 90, 210}, "j"), Line({0, 250, 90, 260}, "")};
    // The columns go by their left edges 50, 30 and 10, with "cd" before "g" as delivered, which
    // gives cd, g, ef, ab. The horizontal lines go by their tops 200, 250 and 300, which gives j,
    // an empty line and hi.
    page.regions = {vertical, horizontal};
    // A character of code 0 is no character; a line without any is an empty line.
    EXPECT_EQ(cli::PageText(page), "cd\ng\nef\nab\nj\n\nhi\n");

    // A tall head delivered before the two lines it spans, its top a little
    // below the first line's, and a closing mark after them keep their
    // places; a later line above them all still goes first.
    cli::RegionResult tall;
    tall.direction = RECOG_HORIZONTAL;
    // Sorting by top alone would give e, ab, ), (, cd, since the tops are 40, 100, 102, 104 and
    // 130. The expected order keeps the delivered sequence and moves only "e" to the front.
    tall.lines = {Line({0, 104, 10, 150}, "("), Line({12, 100, 90, 120}, "ab"), Line({12, 130, 90, 150}, "cd"),
                  Line({92, 102, 100, 150}, ")"), Line({0, 40, 90, 60}, "e")};
    cli::RegionResult turned = tall;
    turned.direction = RECOG_VERTICAL;
    for (cli::LineResult& line : turned.lines) {
        const Rect b = line.box;
        // A quarter turn clockwise: the old top becomes the right edge and the old left the top.
        // Line "e" goes from {0,40,90,60} to {140,0,160,90} and is now the rightmost column, so
        // both layouts must give the same text. The largest bottom is 150, so taking it from 200
        // keeps every edge positive.
        line.box = Rect{200 - b.bottom, b.left, 200 - b.top, b.right};
    }
    for (const cli::RegionResult& region : {tall, turned}) {
        cli::PageResult heads;
        heads.regions = {region};
        EXPECT_EQ(cli::PageText(heads), "e\n(\nab\ncd\n)\n") << region.direction;
    }
}

}  // namespace
}  // namespace vorudizo::test
