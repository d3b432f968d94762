// The strict JSON reader: recursive descent over the text, with \u escapes
// (surrogate pairs included) decoded to UTF-8 and raw control characters
// in strings refused.
#include "json_reader.h"

#include <cstdlib>

namespace vorudizo::test {

namespace {

// Bounds the recursion and so the stack. The outermost value has depth 0 and depth 64 is still
// accepted, so 65 arrays may stand inside each other and the 66th is refused.
constexpr int kMaxDepth = 64;

// One cursor, pos_, is shared by all methods: each starts at it and leaves it behind what it
// consumed. A method that returns false has recorded a message through Fail, and its callers pass
// the false straight up. An object reads one document, as neither the cursor nor the message is
// reset.
class Reader {
public:
    explicit Reader(const std::string& text) : text_(text) {}

    bool Document(JsonValue* value, std::string* error) {
        // The check for trailing text runs after a successful value only. With "1 2" the value
        // ends at offset 1, the space is skipped, and offset 2 is not the end, so the document is
        // refused.
        const bool ok = Value(value, 0) && (SkipSpace(), pos_ == text_.size() || Fail("text after the value"));
        // The offset is where the cursor stopped, which can be one past the culprit: "[1;2]"
        // reports 3, because the array steps over the ';' before it compares it.
        if (!ok) *error = error_ + " at offset " + std::to_string(pos_);
        return ok;
    }

private:
    bool Fail(const char* what) {
        if (error_.empty()) error_ = what;
        return false;
    }
    void SkipSpace() {
        while (pos_ < text_.size() &&
               (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
            ++pos_;
    }
    bool Literal(const char* word) {
        const std::string w(word);
        // compare() clamps to the text that is left, so a cut "tru" is a mismatch and not a read
        // past the end. What follows the word is left to the caller: in "truex" the 'x' is refused
        // by the next check.
        if (text_.compare(pos_, w.size(), w) != 0) return Fail("unknown literal");
        pos_ += w.size();
        return true;
    }

    // Chooses the kind of value by its first character. The type is set before the content is
    // checked, so after a failure the tree may hold a partly filled value.
    bool Value(JsonValue* v, int depth) {
        if (depth > kMaxDepth) return Fail("nested too deeply");
        SkipSpace();
        if (pos_ >= text_.size()) return Fail("unexpected end");
        const char c = text_[pos_];
        if (c == '{') return Object(v, depth);
        if (c == '[') return Array(v, depth);
        if (c == '"') {
            v->type = JsonValue::String;
            return String(&v->text);
        }
        if (c == 't' || c == 'f') {
            v->type = JsonValue::Bool;
            v->boolean = c == 't';
            return Literal(c == 't' ? "true" : "false");
        }
        if (c == 'n') {
            v->type = JsonValue::Null;
            return Literal("null");
        }
        // Every other character ends up here; one that starts no number is refused as "expected a
        // value". A ']' after a trailing comma, as in "[1,]", takes this way too.
        return Number(v);
    }

    bool Number(JsonValue* v) {
        const size_t start = pos_;
        if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
        // Returns how many digits it passed, so that zero can mean a missing part: "-", "1." and
        // "1e" are all refused.
        const auto digits = [&] {
            const size_t from = pos_;
            while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
            return pos_ - from;
        };
        const size_t whole = digits();
        if (whole == 0) return Fail("expected a value");
        // pos_ - whole is the first digit, behind any sign. "0" and "-0" pass, "01" and "-01" do
        // not.
        if (whole > 1 && text_[pos_ - whole] == '0') return Fail("leading zero");
        v->integral = true;
        if (pos_ < text_.size() && text_[pos_] == '.') {
            ++pos_;
            if (digits() == 0) return Fail("digits expected after '.'");
            v->integral = false;
        }
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
            if (digits() == 0) return Fail("digits expected in exponent");
            v->integral = false;
        }
        v->type = JsonValue::Number;
        // strtod gets a copy of just the characters checked above, so it cannot take in more than
        // JSON allows, such as the hexadecimal "0x10".
        v->number = std::strtod(text_.substr(start, pos_ - start).c_str(), nullptr);
        return true;
    }

    bool Hex4(unsigned* out) {
        // Checked once for all four digits, so the loop can index without looking at the end
        // again.
        if (pos_ + 4 > text_.size()) return Fail("short \\u escape");
        *out = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[pos_++];
            *out <<= 4;
            if (c >= '0' && c <= '9')
                *out |= c - '0';
            else if (c >= 'a' && c <= 'f')
                *out |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                *out |= c - 'A' + 10;
            else
                return Fail("bad \\u escape");
        }
        return true;
    }

    // Expects a code point up to 0x10FFFF that is no surrogate; String sees to both before it
    // calls. Example: 0xE9 takes the two-byte branch and gives 0xC0 | 3 and 0x80 | 0x29, that is
    // C3 A9.
    static void AppendUtf8(std::string* out, unsigned cp) {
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

    // Called with the cursor on the opening quote, and returns with it behind the closing one. It
    // appends to *out without clearing it, so callers hand in an empty string.
    bool String(std::string* out) {
        ++pos_;  // the opening quote
        while (true) {
            if (pos_ >= text_.size()) return Fail("unterminated string");
            // Unsigned, because where char is signed the bytes of UTF-8 characters would be
            // negative and fall under the control character check below.
            const unsigned char c = static_cast<unsigned char>(text_[pos_++]);
            if (c == '"') return true;
            if (c < 0x20) return Fail("raw control character in string");
            if (c != '\\') {
                out->push_back(static_cast<char>(c));
                continue;
            }
            if (pos_ >= text_.size()) return Fail("unterminated escape");
            const char e = text_[pos_++];
            switch (e) {
            case '"': out->push_back('"'); break;
            case '\\': out->push_back('\\'); break;
            case '/': out->push_back('/'); break;
            case 'b': out->push_back('\b'); break;
            case 'f': out->push_back('\f'); break;
            case 'n': out->push_back('\n'); break;
            case 'r': out->push_back('\r'); break;
            case 't': out->push_back('\t'); break;
            case 'u': {
                unsigned cp = 0;
                if (!Hex4(&cp)) return false;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    unsigned low = 0;
                    if (text_.compare(pos_, 2, "\\u") != 0) return Fail("lone high surrogate");
                    pos_ += 2;
                    if (!Hex4(&low) || low < 0xDC00 || low > 0xDFFF) return Fail("bad low surrogate");
                    // Each half carries ten bits. For D83D DE00 that is 0x10000 + (0x3D << 10) +
                    // 0x200 = 0x1F600.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    return Fail("lone low surrogate");
                }
                AppendUtf8(out, cp);
                break;
            }
            default: return Fail("unknown escape");
            }
        }
    }

    bool Array(JsonValue* v, int depth) {
        v->type = JsonValue::Array;
        ++pos_;
        SkipSpace();
        if (pos_ < text_.size() && text_[pos_] == ']') {
            ++pos_;
            return true;
        }
        while (true) {
            // The element is built in place, and the pointer to it stays valid during the call,
            // since this vector grows again only in the next round.
            v->items.emplace_back();
            if (!Value(&v->items.back(), depth + 1)) return false;
            SkipSpace();
            if (pos_ >= text_.size()) return Fail("unterminated array");
            if (text_[pos_] == ']') {
                ++pos_;
                return true;
            }
            if (text_[pos_++] != ',') return Fail("expected ',' or ']'");
        }
    }

    bool Object(JsonValue* v, int depth) {
        v->type = JsonValue::Object;
        ++pos_;
        SkipSpace();
        if (pos_ < text_.size() && text_[pos_] == '}') {
            ++pos_;
            return true;
        }
        while (true) {
            SkipSpace();
            // Runs after a comma as well, so a trailing comma before '}' is refused here.
            if (pos_ >= text_.size() || text_[pos_] != '"') return Fail("expected a key");
            std::string key;
            if (!String(&key)) return false;
            SkipSpace();
            if (pos_ >= text_.size() || text_[pos_++] != ':') return Fail("expected ':'");
            // A repeated key is not refused: both members are kept in order, and Find returns the
            // first.
            v->members.emplace_back(key, JsonValue{});
            if (!Value(&v->members.back().second, depth + 1)) return false;
            SkipSpace();
            if (pos_ >= text_.size()) return Fail("unterminated object");
            if (text_[pos_] == '}') {
                ++pos_;
                return true;
            }
            if (text_[pos_++] != ',') return Fail("expected ',' or '}'");
        }
    }

    // A reference, so the text must outlive the reader; ParseJson uses the reader up within one
    // expression.
    const std::string& text_;
    size_t pos_ = 0;
    std::string error_;
};

}  // namespace

// Returns nullptr for anything but an object too, because members is then empty. The pointer leads
// into this value and is good while the value lives and its members are unchanged.
const JsonValue* JsonValue::Find(const std::string& key) const {
    for (const auto& [name, value] : members) {
        if (name == key) return &value;
    }
    return nullptr;
}

// Clears *value first, so a reused one keeps nothing of an earlier document. *error is written on
// failure only.
bool ParseJson(const std::string& text, JsonValue* value, std::string* error) {
    *value = JsonValue{};
    return Reader(text).Document(value, error);
}

}  // namespace vorudizo::test
