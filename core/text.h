// Bounded text helpers shared by every part of the plug-in. Pure code: no Windows headers.
#ifndef FRAGSCOPE_TEXT_H
#define FRAGSCOPE_TEXT_H

#include <stddef.h>
#include <stdint.h>

// Copies at most min(maxChars, size - 1) characters of src into dst and always terminates.
// A null src copies nothing. Returns the number of characters copied.
size_t copyText(char* dst, size_t size, const char* src, size_t maxChars = (size_t)-1);

// Appends src to the terminated text in dst, truncating at the buffer's end.
void appendText(char* dst, size_t size, const char* src);

// Case-insensitive comparison of ASCII letters, as the C library's stricmp: -1, 0 or 1.
int compareNoCase(const char* a, const char* b);

// Compares the leading numbers of two cells (as leadingInt reads them): -1, 0 or 1,
// without the overflow a subtraction would have.
int compareLeadingInts(const char* a, const char* b);

// The decimal number at the start of text as the C library's atoi reads it, without
// its undefined behaviour on overflow: leading blanks, a sign, digits; saturates at
// the int range. A null or digitless text gives 0.
int leadingInt(const char* text);

// Writes value as signed decimal text, bounded by size.
void formatInt(char* dst, size_t size, int32_t value);

// Whether the first size bytes of text hold exactly a decimal number (an optional minus,
// one to nine digits, the terminator), which goes to value.
int wholeNumber(const char* text, size_t size, int32_t* value);

// ---- the decoding rule
// Servers send bytes. The panel reads every text it shows or gives away by one rule: a
// text that is well-formed UTF-8 (no overlong form, no surrogate, nothing above U+10FFFF,
// no sequence cut short) is UTF-8; any other text is Windows-1252, whose five bytes that
// name no character (0x81, 0x8D, 0x8F, 0x90, 0x9D) read as U+FFFD. The parsers keep the
// bytes: colour codes, keys and every sort rule stay byte rules on ASCII.
enum TextCoding { TEXT_WINDOWS_1252 = 0, TEXT_UTF8 = 1 };

// The rule: how the length bytes of text read.
TextCoding textCoding(const char* text, size_t length);

enum { REPLACEMENT_CHARACTER = 0xFFFD };

// Reads the character at the start of text (length bytes, at least 1) in coding: answers
// the bytes it takes (1 to 4) and writes its code point. In a UTF-8 text a byte that
// starts no well-formed sequence reads as U+FFFD, one byte (textCoding leaves none).
size_t readCharacter(const char* text, size_t length, TextCoding coding, uint32_t* character);

// The UTF-16 units of a code point (1, or 2 for a surrogate pair), written to units.
int utf16OfCharacter(uint32_t character, uint16_t units[2]);

// The UTF-8 bytes of a code point (1 to 4), written to bytes.
int utf8OfCharacter(uint32_t character, char bytes[4]);

// The text decoded by the rule into dst of size units, terminated, each character written
// by encode(character, units) (which answers how many of at most 4 units it wrote): whole
// characters only. Answers the units written before the terminator.
template <typename Unit, typename Encode>
size_t decodeWith(const char* text, size_t length, Unit* dst, size_t size, Encode encode) {
    if (dst == NULL || size == 0) return 0;
    TextCoding coding = textCoding(text, length);
    size_t used = 0;
    for (size_t at = 0; at < length;) {
        uint32_t character;
        at += readCharacter(text + at, length - at, coding, &character);
        Unit units[4];
        int count = encode(character, units);
        if (used + (size_t)count >= size) break;
        for (int i = 0; i < count; i++) dst[used++] = units[i];
    }
    dst[used] = 0;
    return used;
}

// The text decoded by the rule into UTF-16, terminated, in dst of size units: whole
// characters only, never half a surrogate pair. Answers the units written before the
// terminator. Unit is any 16-bit type (WCHAR on Windows).
template <typename Unit>
size_t decodeToUtf16(const char* text, size_t length, Unit* dst, size_t size) {
    return decodeWith(text, length, dst, size, [](uint32_t character, Unit* units) {
        uint16_t pair[2];
        int count = utf16OfCharacter(character, pair);
        for (int i = 0; i < count; i++) units[i] = (Unit)pair[i];
        return count;
    });
}

// The UTF-8 length of the text decoded by the rule, and the text so decoded into dst (size
// bytes), terminated, whole characters only; answers the bytes written before the
// terminator. A UTF-8 text passes unchanged; a Windows-1252 text is converted once.
size_t decodedUtf8Length(const char* text, size_t length);
size_t decodeToUtf8(const char* text, size_t length, char* dst, size_t size);

// The longest beginning of a UTF-8 text of at most limit bytes that ends at a character's
// edge: where a cut at limit would fall inside a sequence, it moves back to its start.
size_t utf8Prefix(const char* text, size_t length, size_t limit);

#endif
