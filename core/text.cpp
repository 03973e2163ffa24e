#include "core/text.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>

size_t copyText(char* dst, size_t size, const char* src, size_t maxChars) {
    if (dst == NULL || size == 0) return 0;
    size_t n = 0;
    if (src != NULL) {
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
        if (digits == 9) return 0;
        number = number * 10 + (text[i] - '0');
    }
    if (digits == 0 || i >= size || text[i] != '\0') return 0;
    *value = negative ? -number : number;
    return 1;
}

size_t utf8LengthOfLatin1(const char* src, size_t length) {
    size_t total = length;
    for (size_t i = 0; i < length; i++) total += (unsigned char)src[i] >= 0x80;
    return total;
}

void latin1ToUtf8(const char* src, size_t length, char* dst) {
    for (size_t i = 0; i < length; i++) {
        unsigned char c = (unsigned char)src[i];
        if (c < 0x80) {
            *dst++ = (char)c;
        } else {
            *dst++ = (char)(0xC0 | (c >> 6));
            *dst++ = (char)(0x80 | (c & 0x3F));
        }
    }
}

int utf8ToLatin1(const char* src, size_t length, char* dst, size_t size) {
    size_t used = 0;
    for (size_t i = 0; i < length; i++) {
        unsigned char c = (unsigned char)src[i];
        if (c >= 0x80) {
            // Latin-1 reaches U+00FF: two bytes, the first 0xC2 or 0xC3.
            if ((c != 0xC2 && c != 0xC3) || i + 1 >= length || ((unsigned char)src[i + 1] & 0xC0) != 0x80) return -1;
            c = (unsigned char)(((c & 0x03) << 6) | ((unsigned char)src[++i] & 0x3F));
        }
        if (used + 1 >= size) return -1;
        dst[used++] = (char)c;
    }
    if (size == 0) return -1;
    dst[used] = '\0';
    return (int)used;
}
