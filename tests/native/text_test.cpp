#include <gtest/gtest.h>

#include <limits.h>
#include <string.h>

#include <string>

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

TEST(WholeNumber, OnlyATextThatIsExactlyANumber) {
    struct {
        const char* text;
        size_t size;
        int ok;
        int32_t value;
    } cases[] = {
        {"23", 12, 1, 23},       {"0", 12, 1, 0},           {"-1", 12, 1, -1},
        {"999999999", 12, 1, 999999999},
        {"1000000000", 12, 0, 0},  // ten digits may not fit
        {"", 12, 0, 0},          {"-", 12, 0, 0},           {"23 ms", 12, 0, 0},
        {" 23", 12, 0, 0},       {"2x", 12, 0, 0},
        {"123", 3, 0, 0},  // no terminator within the field
    };
    for (const auto& c : cases) {
        int32_t value = 77;
        EXPECT_EQ(c.ok, wholeNumber(c.text, c.size, &value)) << c.text;
        EXPECT_EQ(c.ok ? c.value : 77, value) << c.text;
    }
}

TEST(Latin1AndUtf8, RoundTripEveryByte) {
    char latin1[255];
    for (int i = 0; i < 255; i++) latin1[i] = (char)(i + 1);
    size_t length = utf8LengthOfLatin1(latin1, sizeof latin1);
    EXPECT_EQ(127u + 2u * 128u, length);
    std::string utf8(length, '\0');
    latin1ToUtf8(latin1, sizeof latin1, &utf8[0]);
    EXPECT_EQ("\xC3\xA9", utf8.substr(127 + 2 * (0xE9 - 0x80), 2)) << "e acute";
    char back[256];
    ASSERT_EQ(255, utf8ToLatin1(utf8.data(), utf8.size(), back, sizeof back));
    EXPECT_EQ(0, memcmp(latin1, back, sizeof latin1));
    EXPECT_EQ('\0', back[255]);
}

TEST(Latin1AndUtf8, Utf8ThatLatin1CannotHoldOrThatDoesNotFit) {
    struct {
        std::string utf8;
        size_t size;
        int result;
    } cases[] = {
        {"sv_hostname", 32, 11},
        {"", 1, 0},
        {"\xE2\x82\xAC", 32, -1},  // the euro sign
        {"\xC3", 32, -1},          // cut short
        {"\xC3(", 32, -1},         // no continuation byte
        {"\x80", 32, -1},
        {"abcd", 4, -1},  // no room for the terminator
        {"abc", 4, 3},
    };
    for (const auto& c : cases) {
        char out[32];
        EXPECT_EQ(c.result, utf8ToLatin1(c.utf8.data(), c.utf8.size(), out, c.size)) << c.utf8;
    }
}
