// Writes a page's results in the tool's JSON shape:
// {"image", ["page",] "width", "height", "regions": [{"rect", "direction", "status",
//  "lines": [{"box", "chars": [{"box", "code", "text", "candidates"}]}], ...}]}
#include "page_json.h"

#include "json_writer.h"

namespace vorudizo::cli {

namespace {

// Serialises one PageResult from the top down: PageJson opens the page object and hands each
// region to WriteRegion, which writes the region's lines itself and passes their characters to
// WriteChar. They all append to the one JsonWriter that PageJson owns, so the order of the calls
// is the order of the keys, and each Begin must be matched by its End. Optional keys are left out
// when they do not apply.
constexpr int kElapsedDecimals = 3;  // milliseconds to the microsecond

// The four numbers are edges, not a size, and right and bottom are exclusive: [10, 5, 30, 25] is
// 20 pixels wide and 20 high.
void WriteBox(JsonWriter* json, const char* key, const Rect& box) {
    json->Key(key);
    json->IntArray({box.left, box.top, box.right, box.bottom});
}

// A character without candidates still gets its "candidates" array, so a reader need not test for
// the key.
void WriteChar(JsonWriter* json, const CharResult& ch) {
    json->BeginObject();
    WriteBox(json, "box", ch.box);
    json->Key("code");
    json->Int(ch.code);
    json->Key("text");
    json->String(Utf8FromCodeUnit(ch.code));
    json->Key("candidates");
    json->BeginArray();
    for (const Candidate& c : ch.candidates) {
        json->BeginObject();
        json->Key("text");
        json->String(Utf8FromCodeUnit(c.code));
        json->Key("score");
        json->Int(c.score);
        json->Key("code");
        json->Int(c.code);
        json->EndObject();
    }
    json->EndArray();
    json->EndObject();
}

void WriteRegion(JsonWriter* json, const RegionResult& region) {
    json->BeginObject();
    WriteBox(json, "rect", region.rect);
    json->Key("direction");
    json->String(DirectionName(region.direction));
    // Present only when they say something, so a region's shape is the same
    // whether it came from --region or from a caller of RecogniseRegion.
    if (region.directionFound) {
        json->Key("direction_found");
        json->Bool(true);
    }
    // Found blocks count from 1, so testing for more than 0 drops no real block.
    if (region.block > 0) {
        json->Key("block");
        json->Int(region.block);
    }
    json->Key("status");
    json->Int(region.status);
    json->Key("lines");
    json->BeginArray();
    for (const LineResult& line : region.lines) {
        json->BeginObject();
        WriteBox(json, "box", line.box);
        json->Key("chars");
        json->BeginArray();
        for (const CharResult& ch : line.chars) WriteChar(json, ch);
        json->EndArray();
        json->EndObject();
    }
    json->EndArray();
    json->Key("elapsed_ms");
    json->Number(region.elapsedMs, kElapsedDecimals);
    json->Key("image_changed");
    json->Bool(region.imageChanged);
    json->Key("mode");
    json->String(ModeName(region.mode));
    json->Key("notices");
    json->BeginArray();
    for (const int notice : region.notices) json->Int(notice);
    json->EndArray();
    json->EndObject();
}

}  // namespace

// Everything but RECOG_VERTICAL reads as horizontal, so kAutoDirection must be resolved before it
// gets here.
const char* DirectionName(int direction) { return direction == RECOG_VERTICAL ? "vertical" : "horizontal"; }

const char* ModeName(CallMode mode) {
    switch (mode) {
    case CallMode::Region: return "region";
    case CallMode::Line: return "line";
    case CallMode::Char: return "char";
    }
    // Reached only by a value outside the enum. With no default label above, a compiler can warn
    // when a new mode lacks its case.
    return "region";
}

std::string PageJson(const PageResult& page) {
    JsonWriter json;
    json.BeginObject();
    json.Key("image");
    json.String(page.image);
    // Page 1 of a multi-page file does get the key; only 0, a file of one page, omits it.
    if (page.page > 0) {
        json.Key("page");
        json.Int(page.page);
    }
    json.Key("width");
    json.Int(page.width);
    json.Key("height");
    json.Int(page.height);
    json.Key("regions");
    json.BeginArray();
    for (const RegionResult& region : page.regions) WriteRegion(&json, region);
    json.EndArray();
    json.EndObject();
    return json.text();
}

}  // namespace vorudizo::cli
