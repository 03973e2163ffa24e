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
