#include <gtest/gtest.h>

#include <limits.h>
#include <string.h>

#include "core/text.h"

TEST(CopyText, AlwaysTruncatesAndTerminates) {
    struct Case {
        const char* source;
        size_t maxChars;
        const char* expected;
    } cases[] = {
        {"hello", (size_t)-1, "hello"}, {"hello world", (size_t)-1, "hello w"}, {"hello", 3, "hel"},
        {"", (size_t)-1, ""},           {NULL, (size_t)-1, ""},
    };
    for (const Case& c : cases) {
        char target[8];
        memset(target, 'X', sizeof target);
        copyText(target, sizeof target, c.source, c.maxChars);
        EXPECT_STREQ(c.expected, target) << (c.source ? c.source : "(null)");
    }
}

TEST(AppendText, StopsAtTheBufferEnd) {
    char target[8] = "abc";
    appendText(target, sizeof target, "defghij");
    EXPECT_STREQ("abcdefg", target);
    appendText(target, sizeof target, "more");
    EXPECT_STREQ("abcdefg", target);
}

TEST(LeadingInt, ReadsLikeAtoiWithoutOverflow) {
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"27960", 27960}, {"  42abc", 42}, {"-3", -3}, {"+7", 7},     {"abc", 0},
        {"", 0},          {NULL, 0},       {"99999999999999", INT_MAX}, {"-99999999999999", INT_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, leadingInt(c.text)) << (c.text ? c.text : "(null)");
}

TEST(CompareNoCase, IgnoresAsciiCaseOnly) {
    EXPECT_EQ(0, compareNoCase("Server", "sERVER"));
    EXPECT_EQ(-1, compareNoCase("abc", "abd"));
    EXPECT_EQ(1, compareNoCase("b", "A"));
    EXPECT_EQ(-1, compareNoCase("ab", "abc"));
    EXPECT_EQ(1, compareNoCase("\xe9", "z")) << "bytes above 0x7f compare as unsigned";
}

TEST(CompareLeadingInts, OrdersByNumberWithoutOverflow) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"75", "120", -1}, {"120", "75", 1}, {"abc", "0", 0}, {"-5", "x", -1},
        {"2147483647", "-2147483648", 1}, {"7 ms", "7", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, compareLeadingInts(c.a, c.b)) << c.a << " / " << c.b;
}

TEST(FormatInt, WritesSignedDecimal) {
    char text[12];
    formatInt(text, sizeof text, -2147483647 - 1);
    EXPECT_STREQ("-2147483648", text);
    char small[3];
    formatInt(small, sizeof small, 12345);
    EXPECT_STREQ("12", small);
}
