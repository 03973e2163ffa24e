/*
 * Bounded copying, appending, comparing and number reading for fixed buffers, plus the rule that
 * decodes server bytes. textCoding settles once per text whether every high byte belongs to a
 * well-formed UTF-8 sequence. readCharacter then reads one character at a time in that coding, and
 * the UTF-16 or UTF-8 encoder turns each code point into the units that decodeWith,
 * decodedUtf8Length and decodeToUtf8 write.
 */
#include "core/text.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>

size_t copyText(char* dst, size_t size, const char* src, size_t maxChars) {
    if (dst == NULL || size == 0) return 0;
    size_t n = 0;
    if (src != NULL) {
        // One byte is kept for the terminator: size 8 with maxChars 20 copies at most 7.
        size_t limit = size - 1 < maxChars ? size - 1 : maxChars;
        while (n < limit && src[n] != '\0') {
            dst[n] = src[n];
            n++;
        }
    }
    dst[n] = '\0';
    return n;
}

void appendText(char* dst, size_t size, const char* src) {
    if (dst == NULL || size == 0) return;
    // strnlen never reads past size, so a dst holding no terminator is caught, terminated in its
    // last byte and left unappended.
    size_t used = strnlen(dst, size);
    if (used >= size) {
        dst[size - 1] = '\0';
        return;
    }
    copyText(dst + used, size - used, src);
}

static int lowerAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

int compareNoCase(const char* a, const char* b) {
    const unsigned char* p = (const unsigned char*)a;
    const unsigned char* q = (const unsigned char*)b;
    for (;; p++, q++) {
        int d = lowerAscii(*p) - lowerAscii(*q);
        // Stopping on a's terminator suffices, since d of 0 there means b ends too; only A to Z
        // fold, so bytes above 0x7F compare by value.
        if (d != 0 || *p == '\0') return (d > 0) - (d < 0);
    }
}

int compareLeadingInts(const char* a, const char* b) {
    int x = leadingInt(a), y = leadingInt(b);
    return (x > y) - (x < y);
}

int leadingInt(const char* text) {
    if (text == NULL) return 0;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) p++;
    int negative = 0;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        value = value * 10 + (*p - '0');
        // Holding the value at INT_MAX + 1 lets "-2147483648" become INT_MIN, while a positive
        // overflow such as "99999999999" is cut to INT_MAX below.
        if (value > (long long)INT_MAX + 1) value = (long long)INT_MAX + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return (int)value;
}

void formatInt(char* dst, size_t size, int32_t value) {
    if (dst == NULL || size == 0) return;
    snprintf(dst, size, "%ld", (long)value);
}

int wholeNumber(const char* text, size_t size, int32_t* value) {
    size_t i = 0;
    int negative = i < size && text[i] == '-';
    if (negative) i++;
    int32_t number = 0;
    size_t digits = 0;
    for (; i < size && text[i] >= '0' && text[i] <= '9'; i++, digits++) {
        // A tenth digit is refused before it is added, so number stays at most 999,999,999 and
        // cannot overflow.
        if (digits == 9) return 0;
        number = number * 10 + (text[i] - '0');
    }
    // A terminator must follow the digits inside the first size bytes: "12" passes with size 3 but
    // fails with size 2; a lone "-" has no digits and fails.
    if (digits == 0 || i >= size || text[i] != '\0') return 0;
    *value = negative ? -number : number;
    return 1;
}

// ---- the decoding rule

// Windows-1252's bytes 0x80 to 0x9F; the five it leaves out read as U+FFFD.
static const uint16_t WINDOWS_1252_HIGH[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

// The well-formed UTF-8 sequence at the start of text: its length (1 to 4) and code point,
// or 0 when none starts there (RFC 3629: the shortest form only, no surrogates, at most
// U+10FFFF, no sequence cut by the text's end).
static size_t utf8Sequence(const unsigned char* text, size_t length, uint32_t* character) {
    unsigned char first = text[0];
    if (first < 0x80) {
        *character = first;
        return 1;
    }
    size_t count;
    uint32_t value, lowest;
    // The lead byte fixes the length and the smallest code point that length may hold: E2 82 AC
    // gives 0x2000 | 0x80 | 0x2C = 0x20AC, at least 0x800, so three bytes.
    if (first >= 0xC2 && first <= 0xDF) {
        count = 2, value = first & 0x1F, lowest = 0x80;
    } else if (first >= 0xE0 && first <= 0xEF) {
        count = 3, value = first & 0x0F, lowest = 0x800;
    } else if (first >= 0xF0 && first <= 0xF4) {
        count = 4, value = first & 0x07, lowest = 0x10000;
    } else {
        return 0;  // a continuation byte, an overlong lead (0xC0, 0xC1) or past U+10FFFF (0xF5 on)
    }
    // A sequence cut by the text's end is malformed rather than read past length.
    if (count > length) return 0;
    for (size_t i = 1; i < count; i++) {
        if ((text[i] & 0xC0) != 0x80) return 0;
        value = (value << 6) | (text[i] & 0x3F);
    }
    // lowest rejects overlong forms such as E0 80 80; the range tests reject F4 90 80 80
    // (0x110000) and ED A0 80 (0xD800).
    if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *character = value;
    return count;
}

TextCoding textCoding(const char* text, size_t length) {
    const unsigned char* bytes = (const unsigned char*)text;
    for (size_t at = 0; at < length;) {
        if (bytes[at] < 0x80) {
            at++;
            continue;
        }
        uint32_t character;
        size_t count = utf8Sequence(bytes + at, length - at, &character);
        // One malformed sequence anywhere makes the whole text Windows-1252; pure ASCII stays
        // UTF-8.
        if (count == 0) return TEXT_WINDOWS_1252;
        at += count;
    }
    return TEXT_UTF8;
}

size_t readCharacter(const char* text, size_t length, TextCoding coding, uint32_t* character) {
    unsigned char first = (unsigned char)text[0];
    if (coding == TEXT_UTF8 && first >= 0x80) {
        size_t count = utf8Sequence((const unsigned char*)text, length, character);
        if (count > 0) return count;
        *character = REPLACEMENT_CHARACTER;
        return 1;
    }
    *character = first >= 0x80 && first < 0xA0 ? WINDOWS_1252_HIGH[first - 0x80] : first;
    return 1;
}

int utf16OfCharacter(uint32_t character, uint16_t units[2]) {
    if (character < 0x10000) {
        units[0] = (uint16_t)character;
        return 1;
    }
    // The remaining 20 bits split ten and ten: U+1F600 leaves 0xF600, giving 0xD83D and 0xDE00.
    character -= 0x10000;
    units[0] = (uint16_t)(0xD800 | (character >> 10));
    units[1] = (uint16_t)(0xDC00 | (character & 0x3FF));
    return 2;
}

int utf8OfCharacter(uint32_t character, char bytes[4]) {
    if (character < 0x80) {
        bytes[0] = (char)character;
        return 1;
    }
    if (character < 0x800) {
        bytes[0] = (char)(0xC0 | (character >> 6));
        bytes[1] = (char)(0x80 | (character & 0x3F));
        return 2;
    }
    if (character < 0x10000) {
        bytes[0] = (char)(0xE0 | (character >> 12));
        bytes[1] = (char)(0x80 | ((character >> 6) & 0x3F));
        bytes[2] = (char)(0x80 | (character & 0x3F));
        return 3;
    }
    bytes[0] = (char)(0xF0 | (character >> 18));
    bytes[1] = (char)(0x80 | ((character >> 12) & 0x3F));
    bytes[2] = (char)(0x80 | ((character >> 6) & 0x3F));
    bytes[3] = (char)(0x80 | (character & 0x3F));
    return 4;
}

size_t decodedUtf8Length(const char* text, size_t length) {
    TextCoding coding = textCoding(text, length);
    // A UTF-8 text decodes to itself, so its byte length is the answer without a second pass.
    if (coding == TEXT_UTF8) return length;
    size_t total = 0;
    for (size_t at = 0; at < length;) {
        uint32_t character;
        at += readCharacter(text + at, length - at, coding, &character);
        char bytes[4];
        total += (size_t)utf8OfCharacter(character, bytes);
    }
    return total;
}

size_t decodeToUtf8(const char* text, size_t length, char* dst, size_t size) {
    return decodeWith(text, length, dst, size, utf8OfCharacter);
}

size_t utf8Prefix(const char* text, size_t length, size_t limit) {
    if (limit >= length) return length;
    size_t cut = limit;
    while (cut > 0 && ((unsigned char)text[cut] & 0xC0) == 0x80) cut--;
    return cut;
}
