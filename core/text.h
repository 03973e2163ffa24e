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

// The panel's texts are Latin-1, as the games' servers send them; scripts take UTF-8.
// The UTF-8 length of length Latin-1 bytes, and their conversion into dst, which has room
// for that many bytes (no terminator is written).
size_t utf8LengthOfLatin1(const char* src, size_t length);
void latin1ToUtf8(const char* src, size_t length, char* dst);
// Converts UTF-8 into terminated Latin-1 in dst (size bytes): its length, or -1 when the
// text holds a character Latin-1 lacks, is not UTF-8, or does not fit.
int utf8ToLatin1(const char* src, size_t length, char* dst, size_t size);

#endif
