// The viewer's reading of an HTML page: its <embed> tags with their attributes in page
// order, the sizes they ask for, and where they go on the page. Pure code: no Windows
// headers, so it runs natively under the sanitizers.
#ifndef FRAGSCOPE_VIEWER_PAGE_H
#define FRAGSCOPE_VIEWER_PAGE_H

#include <stddef.h>

#include <string>
#include <vector>

// Browsers give an embed without a size 300 x 150 pixels; so does the viewer.
enum { EMBED_DEFAULT_WIDTH = 300, EMBED_DEFAULT_HEIGHT = 150, EMBED_MAX_SIZE = 4000 };
enum { PAGE_MAX_EMBEDS = 64, EMBED_MAX_ATTRIBUTES = 64 };

struct EmbedAttribute {
    std::string name;   // as written in the page
    std::string value;  // character references decoded; "" for an attribute without value
};

struct PageEmbed {
    std::vector<EmbedAttribute> attributes;  // page order; a repeated name keeps its first value
    int width = EMBED_DEFAULT_WIDTH;
    int height = EMBED_DEFAULT_HEIGHT;
    int line = 0;                 // line of the page where the tag starts
    bool newLineBefore = false;   // a <br> or a block element stands between it and the embed before

    // The value of the attribute of that name (ASCII case ignored), or null.
    const char* attribute(const char* name) const;
};

struct Page {
    std::string title;
    int background = -1;  // 0xRRGGBB from <body bgcolor="#RRGGBB">, or -1 for white
    std::vector<PageEmbed> embeds;
};

// Reads the page's text. Answers true with page filled, or false with a message that
// names the line and what is wrong (an unclosed tag, comment or quote, a size that is
// not a number of pixels, a zero byte, too many embeds or attributes).
bool parsePage(const char* text, size_t length, Page& page, std::string& error);

// The MIME types of a plug-in's "MIMEType" version value, split at '|', blanks trimmed,
// empty entries dropped.
std::vector<std::string> splitMimeTypes(const char* list);

// Whether type is one of types, compared without regard to ASCII case.
bool mimeTypeListed(const std::vector<std::string>& types, const char* type);

struct EmbedPlace {
    int x;
    int y;
};

// Places the embeds left to right, PAGE_MARGIN apart, starting a new row at a line
// break or when the next one would pass maxWidth. pageWidth and pageHeight receive the
// size that holds them all.
enum { PAGE_MARGIN = 8 };
std::vector<EmbedPlace> layoutEmbeds(const Page& page, int maxWidth, int* pageWidth, int* pageHeight);

// A text as the body of a JSON string: read by the panel's decoding rule (core/text.h:
// well-formed UTF-8 as it is, any other text as Windows-1252), quotes, backslashes and
// control characters escaped, other characters as UTF-8.
std::string jsonString(const char* text);

#endif
