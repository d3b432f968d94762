// A minimal strict JSON reader for the tool's tests: parses a document into
// a tree of JsonValue so a test can check the shape the tool promises.
#ifndef VORUDIZO_TESTS_TOOLS_JSON_READER_H
#define VORUDIZO_TESTS_TOOLS_JSON_READER_H

#include <string>
#include <utility>
#include <vector>

namespace vorudizo::test {

struct JsonValue {
    enum Type { Null, Bool, Number, String, Array, Object } type = Null;
    bool boolean = false;
    double number = 0;
    bool integral = false;  // the number was written without fraction or exponent
    std::string text;       // UTF-8
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;  // in document order

    // The member named `key`, or nullptr.
    const JsonValue* Find(const std::string& key) const;
    bool IsInt() const { return type == Number && integral; }
};

// Parses exactly one value with nothing but white space after it. On
// failure returns false and says where in *error.
bool ParseJson(const std::string& text, JsonValue* value, std::string* error);

}  // namespace vorudizo::test

#endif
