// The JSON writer: comma placement, string escaping with UTF-8 validation,
// and the UTF-8 encoding of the library's 16-bit character codes.
#include "json_writer.h"

#include <cassert>
#include <cmath>
#include <cstdio>

namespace vorudizo::cli {

namespace {

// Turns a sequence of value calls into compact JSON text, and converts between code points and
// UTF-8 bytes. Value methods pass through BeforeValue, which looks at the innermost open level to
// decide whether a comma is due, and then append to the one output buffer. Objects and arrays push
// a level when they open and pop it when they close, so begin and end calls must nest. Keys and
// strings share one escaping loop that decodes and re-encodes each character.
constexpr char32_t kSurrogateFirst = 0xD800;
constexpr char32_t kSurrogateLast = 0xDFFF;
constexpr char32_t kLastCodePoint = 0x10FFFF;

}  // namespace

// The value is not checked here, so callers replace surrogates and values past U+10FFFF first.
// U+20AC takes the three-byte branch: 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC.
void AppendUtf8(std::string* out, char32_t cp) {
    if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The first byte is read without a bounds check, so *pos must be below text.size(); the loops that
// call this test that before each call.
char32_t DecodeUtf8(std::string_view text, size_t* pos) {
    // Plain char may be signed; without the cast a byte such as 0xE2 could turn negative and fail
    // the range tests below.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(*pos);
    if (lead < 0x80) {
        ++*pos;
        return lead;
    }
    // Sequence length, payload bits of the lead byte and the smallest value
    // that needs this length (anything below is an overlong form).
    int length = 0;
    char32_t cp = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0F;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        cp = lead & 0x07;
        smallest = 0x10000;
    } else {
        // A stray continuation byte (0x80 to 0xBF) or a byte from 0xF8 up cannot start a sequence.
        ++*pos;
        return kReplacementChar;
    }
    // This check also keeps the continuation loop inside the text.
    if (*pos + length > text.size()) {
        ++*pos;
        return kReplacementChar;
    }
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(*pos + i);
        if ((next & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so the byte that broke the sequence is decoded
            // afresh: C3 41 gives U+FFFD and then 'A'.
            ++*pos;
            return kReplacementChar;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    // C0 AF would decode to 0x2F, which is below 0x80, so it is refused as overlong.
    if (cp < smallest || cp > kLastCodePoint || (cp >= kSurrogateFirst && cp <= kSurrogateLast)) {
        ++*pos;
        return kReplacementChar;
    }
    *pos += length;
    return cp;
}

std::string Utf8FromCodeUnit(std::uint16_t code) {
    std::string out;
    if (code == 0) return out;
    const bool surrogate = code >= kSurrogateFirst && code <= kSurrogateLast;
    AppendUtf8(&out, surrogate ? kReplacementChar : code);
    return out;
}

// In an array this writes the comma before every element but the first. In an object Key has
// already written the comma, so only the pending key is used up.
void JsonWriter::BeforeValue() {
    if (levels_.empty()) {
        assert(out_.empty() && "one top-level value only");
        return;
    }
    Level& level = levels_.back();
    if (level.isObject) {
        assert(level.keyPending && "an object member needs a key first");
        level.keyPending = false;
        return;
    }
    if (!level.empty) out_.push_back(',');
    level.empty = false;
}

void JsonWriter::BeginObject() {
    // Must run before the push, so that the comma is decided by the enclosing level and not by the
    // new one.
    BeforeValue();
    out_.push_back('{');
    levels_.push_back({true, true, false});
}

void JsonWriter::EndObject() {
    assert(!levels_.empty() && levels_.back().isObject && !levels_.back().keyPending);
    levels_.pop_back();
    out_.push_back('}');
}

void JsonWriter::BeginArray() {
    BeforeValue();
    out_.push_back('[');
    levels_.push_back({false, true, false});
}

void JsonWriter::EndArray() {
    assert(!levels_.empty() && !levels_.back().isObject);
    levels_.pop_back();
    out_.push_back(']');
}

// Sets keyPending, which the next value clears; until then another key or EndObject trips an
// assert.
void JsonWriter::Key(std::string_view key) {
    assert(!levels_.empty() && levels_.back().isObject && !levels_.back().keyPending);
    Level& level = levels_.back();
    if (!level.empty) out_.push_back(',');
    level.empty = false;
    AppendEscaped(key);
    out_.push_back(':');
    level.keyPending = true;
}

void JsonWriter::String(std::string_view utf8) {
    BeforeValue();
    AppendEscaped(utf8);
}

void JsonWriter::Int(long long value) {
    BeforeValue();
    out_ += std::to_string(value);
}

void JsonWriter::Number(double value, int decimals) {
    BeforeValue();
    // JSON has no NaN or infinity; a measurement that is not finite is 0.
    if (!std::isfinite(value)) value = 0.0;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    // snprintf takes the decimal separator from the C locale, and a comma there would split the
    // number in two for a JSON reader.
    for (char* c = buffer; *c != '\0'; ++c) {
        if (*c == ',') *c = '.';
    }
    out_ += buffer;
}

void JsonWriter::Bool(bool value) {
    BeforeValue();
    out_ += value ? "true" : "false";
}

void JsonWriter::IntArray(const std::vector<long long>& values) {
    BeginArray();
    for (const long long v : values) Int(v);
    EndArray();
}

void JsonWriter::AppendEscaped(std::string_view utf8) {
    out_.push_back('"');
    size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t cp = DecodeUtf8(utf8, &pos);
        switch (cp) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\b': out_ += "\\b"; break;
        case '\f': out_ += "\\f"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        default:
            if (cp < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(cp));
                out_ += buffer;
            } else {
                AppendUtf8(&out_, cp);
            }
        }
    }
    out_.push_back('"');
}

}  // namespace vorudizo::cli
