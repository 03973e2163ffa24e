/*
 * Checks splitField, which returns the next field of a writable buffer and moves the cursor past
 * it. It cuts each field in place at the delimiter. The cases cover an empty field between two
 * delimiters, a trailing delimiter that adds no field, an empty text that yields none, and null
 * cursors.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "games/split_field.h"

// The text is copied into a terminated, writable buffer because splitField writes into it. Once a
// call returns NULL, the next call must return NULL as well.
static std::vector<std::string> splitAll(std::string text, char delimiter) {
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    char* cursor = &buffer[0];
    std::vector<std::string> fields;
    char* field;
    while ((field = splitField(&cursor, delimiter)) != NULL) fields.push_back(field);
    EXPECT_EQ(NULL, splitField(&cursor, delimiter)) << "a further call after the last field";
    return fields;
}

TEST(SplitField, CutsFieldsInPlace) {
    struct Case {
        const char* text;
        std::vector<std::string> fields;
    } cases[] = {
        {"a\\b\\\\c", {"a", "b", "", "c"}},
        {"a\\", {"a"}},
        {"", {}},
        {"\\x", {"", "x"}},
        {"one", {"one"}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.fields, splitAll(c.text, '\\')) << c.text;
}

TEST(SplitField, NullCursorGivesNull) {
    char* cursor = NULL;
    EXPECT_EQ(NULL, splitField(&cursor, '\n'));
    EXPECT_EQ(NULL, splitField(NULL, '\n'));
}
