// The panel's texts as the wide calls take them: decoded by the one rule of core/text.h
// (well-formed UTF-8 is UTF-8, anything else Windows-1252), whatever the code page of the
// visitor's Windows. Every text the panel draws or lists goes through here.
#ifndef FRAGSCOPE_WIDE_TEXT_H
#define FRAGSCOPE_WIDE_TEXT_H

#include <string.h>

#include "core/text.h"
#include "core/win.h"

// A terminated text decoded into UTF-16 for one call; Size units at most, the terminator
// included, whole characters only.
template <size_t Size>
struct WideText {
    WCHAR text[Size];
    int length;  // units before the terminator

    explicit WideText(const char* bytes) { decode(bytes, bytes != NULL ? strlen(bytes) : 0); }
    WideText(const char* bytes, size_t count) { decode(bytes, count); }

private:
    void decode(const char* bytes, size_t count) { length = (int)decodeToUtf16(bytes, count, text, Size); }
};

// A UTF-16 text's width in the selected font, as the line it makes.
inline int wideTextWidth(HDC dc, const WCHAR* text, int length) {
    SIZE size;
    if (length <= 0 || !GetTextExtentPoint32W(dc, text, length, &size)) return 0;
    return size.cx;
}

// Paints one character (a code point) with its top left corner at (x, y), clipped to
// clip when one is given, and answers its width in the selected font.
inline int drawWideCharacter(HDC dc, int x, int y, uint32_t character, const RECT* clip) {
    uint16_t units[2];
    int count = utf16OfCharacter(character, units);
    WCHAR text[2] = {(WCHAR)units[0], (WCHAR)units[1]};
    ExtTextOutW(dc, x, y, clip != NULL ? ETO_CLIPPED : 0, clip, text, (UINT)count, NULL);
    return wideTextWidth(dc, text, count);
}

#endif
