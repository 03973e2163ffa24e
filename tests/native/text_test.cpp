/*
 * Checks the text helpers: bounded copy and append, number reading and comparison that never
 * overflow, ASCII-only case folding, and the decoding rule. The decoding rule takes a byte run as
 * UTF-8 only when all of it is well-formed UTF-8, and otherwise as Windows-1252. Decoding writes
 * either UTF-16 or UTF-8. An output buffer that is too small takes whole characters only, and
 * utf8Prefix moves a cut back to the start of a character.
 */
#include <gtest/gtest.h>

#include <limits.h>
#include <string.h>

#include <string>

#include "core/text.h"

// target has 8 bytes, so at most 7 characters fit: "hello world" gives "hello w". A maxChars of
// (size_t)-1 adds no limit of its own, a smaller maxChars cuts first, and a null source gives an
// empty text.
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

// The second call finds no room, because 7 characters and the terminator already fill all 8 bytes,
// so the text stays as it is.
TEST(AppendText, StopsAtTheBufferEnd) {
    char target[8] = "abc";
    appendText(target, sizeof target, "defghij");
    EXPECT_STREQ("abcdefg", target);
    appendText(target, sizeof target, "more");
    EXPECT_STREQ("abcdefg", target);
}

// Like atoi, it skips leading blanks, takes one sign and stops at the first non-digit. Beyond the
// int range it stops at INT_MAX or INT_MIN instead of overflowing. Null and empty give 0.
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

// Results are checked as exactly -1, 0 or 1. A text that is a prefix of the other sorts first, and
// 0xE9 sorts after 'z'.
TEST(CompareNoCase, IgnoresAsciiCaseOnly) {
    EXPECT_EQ(0, compareNoCase("Server", "sERVER"));
    EXPECT_EQ(-1, compareNoCase("abc", "abd"));
    EXPECT_EQ(1, compareNoCase("b", "A"));
    EXPECT_EQ(-1, compareNoCase("ab", "abc"));
    EXPECT_EQ(1, compareNoCase("\xe9", "z")) << "bytes above 0x7f compare as unsigned";
}

// Each side is read by the leadingInt rule, so "abc" and "x" count as 0 and "7 ms" equals "7". A
// plain subtraction of 2147483647 and -2147483648 would overflow int, yet the result must still be
// 1.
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

// INT_MIN is written as -2147483647 - 1 because the literal 2147483648 does not fit in int. Its 11
// characters and the terminator fill the 12 bytes. The 3-byte buffer keeps just the first two
// digits.
TEST(FormatInt, WritesSignedDecimal) {
    char text[12];
    formatInt(text, sizeof text, -2147483647 - 1);
    EXPECT_STREQ("-2147483648", text);
    char small[3];
    formatInt(small, sizeof small, 12345);
    EXPECT_STREQ("12", small);
}

// Only an optional minus followed by digits up to the terminator counts: no blanks, no trailing
// text, no lone minus. The terminator must lie within size bytes, so "123" with size 3 is refused.
// On refusal, value keeps its 77.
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

// The decoding rule, case by case: the coding it picks, the UTF-16 the panel draws and the
// UTF-8 scripts get.
TEST(DecodingRule, TableOfCases) {
    // Any flaw makes the whole text Windows-1252: a sequence cut short, a lone continuation byte,
    // an overlong form, a surrogate, or a value past U+10FFFF. So one stray byte in otherwise
    // valid UTF-8 turns every byte into its own character. Bytes 0x80-0x9F follow the Windows-1252
    // table, and its five unassigned bytes become U+FFFD.
    struct Case {
        const char* what;
        std::string bytes;
        TextCoding coding;
        std::u16string utf16;
        std::string utf8;
    } cases[] = {
        {"ASCII", "Crowbar", TEXT_UTF8, u"Crowbar", "Crowbar"},
        {"empty", "", TEXT_UTF8, u"", ""},
        {"Windows-1252 e acute (0xE9)", "Zo\xEB Caf\xE9", TEXT_WINDOWS_1252, u"Zo\u00EB Caf\u00E9",
         "Zo\xC3\xAB Caf\xC3\xA9"},
        {"UTF-8 Cyrillic", "\xD0\x94\xD0\xB8\xD0\xBC\xD0\xB0", TEXT_UTF8, u"\u0414\u0438\u043C\u0430",
         "\xD0\x94\xD0\xB8\xD0\xBC\xD0\xB0"},
        {"UTF-8 CJK and a star", "\xE5\xB0\x8F\xE6\x98\x8E\xE2\x98\x85", TEXT_UTF8, u"\u5C0F\u660E\u2605",
         "\xE5\xB0\x8F\xE6\x98\x8E\xE2\x98\x85"},
        {"4-byte emoji", "gg \xF0\x9F\x98\x80", TEXT_UTF8, u"gg \U0001F600", "gg \xF0\x9F\x98\x80"},
        {"the last character, U+10FFFF", "\xF4\x8F\xBF\xBF", TEXT_UTF8, u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        {"a sequence cut at the end of a cell", "Zo\xC3", TEXT_WINDOWS_1252, u"Zo\u00C3", "Zo\xC3\x83"},
        {"an emoji cut short", "\xF0\x9F\x98", TEXT_WINDOWS_1252, u"\u00F0\u0178\u02DC",
         "\xC3\xB0\xC5\xB8\xCB\x9C"},
        {"a continuation byte alone", "a\xA9", TEXT_WINDOWS_1252, u"a\u00A9", "a\xC2\xA9"},
        {"overlong slash (0xC0 0xAF)", "\xC0\xAF", TEXT_WINDOWS_1252, u"\u00C0\u00AF", "\xC3\x80\xC2\xAF"},
        {"overlong 3-byte form", "\xE0\x80\xAF", TEXT_WINDOWS_1252, u"\u00E0\u20AC\u00AF",
         "\xC3\xA0\xE2\x82\xAC\xC2\xAF"},
        {"a surrogate (U+D800)", "\xED\xA0\x80", TEXT_WINDOWS_1252, u"\u00ED\u00A0\u20AC",
         "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", TEXT_WINDOWS_1252, u"\u00F4\uFFFD\u20AC\u20AC",
         "\xC3\xB4\xEF\xBF\xBD\xE2\x82\xAC\xE2\x82\xAC"},
        {"bytes 0x80-0x9F as Windows-1252 maps them", "\x80\x85\x8A\x91\x92\x99\x9F", TEXT_WINDOWS_1252,
         u"\u20AC\u2026\u0160\u2018\u2019\u2122\u0178", "\xE2\x82\xAC\xE2\x80\xA6\xC5\xA0\xE2\x80\x98\xE2\x80\x99\xE2\x84\xA2\xC5\xB8"},
        {"the five bytes Windows-1252 leaves out", "\x81\x8D\x8F\x90\x9D", TEXT_WINDOWS_1252,
         u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"UTF-8 with one stray Latin-1 byte", "\xD0\x94 \xE9", TEXT_WINDOWS_1252, u"\u00D0\u201D \u00E9",
         "\xC3\x90\xE2\x80\x9D \xC3\xA9"},
    };
    // For each case, the test checks the chosen coding, the UTF-16 with a terminator after its
    // last unit, and the UTF-8. It also checks that decodedUtf8Length predicts the UTF-8 size
    // without writing, and that the UTF-8 output is itself classed as UTF-8.
    for (const Case& c : cases) {
        EXPECT_EQ(c.coding, textCoding(c.bytes.data(), c.bytes.size())) << c.what;
        // 64 units hold every case with room left for the terminator the decoder writes.
        char16_t wide[64];
        size_t units = decodeToUtf16(c.bytes.data(), c.bytes.size(), wide, 64);
        EXPECT_EQ(c.utf16, std::u16string(wide, units)) << c.what;
        EXPECT_EQ(u'\0', wide[units]) << c.what;
        char utf8[64];
        size_t bytes = decodeToUtf8(c.bytes.data(), c.bytes.size(), utf8, sizeof utf8);
        EXPECT_EQ(c.utf8, std::string(utf8, bytes)) << c.what;
        EXPECT_EQ(c.utf8.size(), decodedUtf8Length(c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_EQ(TEXT_UTF8, textCoding(utf8, bytes)) << "decoding twice changes nothing: " << c.what;
    }
}

// A buffer too small takes whole characters only: no half surrogate pair, no cut sequence.
TEST(DecodingRule, ShortBuffersTakeWholeCharacters) {
    // The emoji needs a surrogate pair. With 3 units there is room for 'a', one unit and the
    // terminator, so the whole pair is dropped. With 4 units, 'a', the pair and the terminator all
    // fit, giving 3.
    const std::string emoji = "a\xF0\x9F\x98\x80";  // a, U+1F600
    char16_t wide[4];
    EXPECT_EQ(1u, decodeToUtf16(emoji.data(), emoji.size(), wide, 3));  // a, and no room for the pair
    EXPECT_EQ(u"a", std::u16string(wide));
    EXPECT_EQ(3u, decodeToUtf16(emoji.data(), emoji.size(), wide, 4));
    char utf8[8];
    // In UTF-8, 'a' and the emoji's four bytes need 6 bytes with the terminator, so a buffer of 5
    // gives just "a".
    EXPECT_EQ(1u, decodeToUtf8(emoji.data(), emoji.size(), utf8, 5));
    EXPECT_STREQ("a", utf8);
    EXPECT_EQ(5u, decodeToUtf8(emoji.data(), emoji.size(), utf8, 6));
    // Each e acute becomes two UTF-8 bytes, so 4 bytes hold one of them and the terminator, giving
    // 2. A 1-unit UTF-16 buffer holds only the terminator.
    const std::string latin1 = "\xE9\xE9";  // two e acutes, two bytes each in UTF-8
    EXPECT_EQ(2u, decodeToUtf8(latin1.data(), latin1.size(), utf8, 4));
    EXPECT_EQ(0u, decodeToUtf16(latin1.data(), latin1.size(), wide, 1));
    EXPECT_EQ(u'\0', wide[0]);
}

TEST(DecodingRule, Utf8PrefixNeverCutsInsideACharacter) {
    const std::string text = "Zo\xC3\xAB \xE5\xB0\x8F";  // Zoë 小
    // The bytes are Z, o, C3 AB, a space, E5 B0 8F. A limit of 3 falls inside ë and goes back to
    // 2, while 6 and 7 fall inside 小 and go back to 5. A limit past the end gives the full 8.
    EXPECT_EQ(2u, utf8Prefix(text.data(), text.size(), 3));  // inside ë: back to its start
    EXPECT_EQ(4u, utf8Prefix(text.data(), text.size(), 4));
    EXPECT_EQ(5u, utf8Prefix(text.data(), text.size(), 6));  // inside 小
    EXPECT_EQ(5u, utf8Prefix(text.data(), text.size(), 7));
    EXPECT_EQ(8u, utf8Prefix(text.data(), text.size(), 8));
    EXPECT_EQ(8u, utf8Prefix(text.data(), text.size(), 100));
}
