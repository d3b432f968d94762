// JsonWriter: a small streaming writer of compact JSON with correct string
// escaping; Utf8FromCodeUnit, the UTF-8 text of one 16-bit character code;
// and the UTF-8 decoding and encoding that the XML formats share.
#ifndef VORUDIZO_TOOLS_JSON_WRITER_H
#define VORUDIZO_TOOLS_JSON_WRITER_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorudizo::cli {

// The UTF-8 of a character code as the library delivers it (one UTF-16 code
// unit). Code 0 means "no character" and gives "". A lone surrogate cannot
// stand for a character on its own and gives U+FFFD.
std::string Utf8FromCodeUnit(std::uint16_t code);

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes one UTF-8 sequence at text[*pos], advancing *pos. Overlong forms,
// surrogates, values past U+10FFFF and truncated sequences give U+FFFD and
// consume one byte, so decoding always moves on.
char32_t DecodeUtf8(std::string_view text, size_t* pos);
void AppendUtf8(std::string* out, char32_t cp);

// Writes values in order; commas and key separators are placed by the writer.
// Misuse (a value where a key is due, unbalanced ends) is caught by asserts.
class JsonWriter {
public:
    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    void Key(std::string_view key);

    // Text given as UTF-8; bytes that are not valid UTF-8 (a file name in
    // another encoding) are written as U+FFFD so the output stays valid.
    void String(std::string_view utf8);
    void Int(long long value);
    // A fixed number of decimals, always with a '.' whatever the locale.
    void Number(double value, int decimals);
    void Bool(bool value);

    // Shorthand for an array of integers such as a box [l, t, r, b].
    void IntArray(const std::vector<long long>& values);

    const std::string& text() const { return out_; }

private:
    void BeforeValue();
    void AppendEscaped(std::string_view utf8);

    struct Level {
        bool isObject;
        bool empty;
        bool keyPending;
    };
    std::string out_;
    std::vector<Level> levels_;
};

}  // namespace vorudizo::cli

#endif
