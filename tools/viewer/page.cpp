/*
 * Parses an HTML page just far enough to find its embed tags, title and body background, then lays
 * the embeds out and helps report them. parsePage runs a PageReader that walks the text once,
 * skipping comments and ordinary text, and turns each embed into a PageEmbed with its attributes,
 * line, size and whether a line-breaking tag came before it. layoutEmbeds flows those embeds left
 * to right into rows, while splitMimeTypes, mimeTypeListed and jsonString serve plug-in type
 * matching and printing. Errors name the line where they arise.
 */
#include "tools/viewer/page.h"

#include <stdio.h>
#include <string.h>

#include "core/text.h"

namespace {

// ASCII only: bytes of 128 and more are kept as they are, so names compare case-insensitively only
// in their ASCII letters.
int lowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

bool sameNoCase(const std::string& a, const char* b) {
    size_t n = strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; i++) {
        if (lowerAscii((unsigned char)a[i]) != lowerAscii((unsigned char)b[i])) return false;
    }
    return true;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Tags after which a browser starts a new line.
const char* const BREAKING_TAGS[] = {"br", "p", "/p", "div", "/div", "tr", "/tr", "table", "/table",
                                     "hr", "li", "h1", "h2", "h3", "h4", "h5", "h6", "/h1", "/h2",
                                     "/h3", "/h4", "/h5", "/h6"};

// Walks the page once, keeping the position and its line for messages.
class PageReader {
public:
    PageReader(const char* text, size_t length, Page& page, std::string& error)
        : text_(text), end_(text + length), p_(text), page_(page), error_(error) {}

    bool read() {
        // The whole text is checked for a zero byte before any parsing, and p_ moves to it so the
        // message names that byte's line.
        for (const char* q = text_; q < end_; q++) {
            if (*q == '\0') {
                setPosition(q);
                return fail("the page holds a zero byte; it is not a text file");
            }
        }
        while (p_ < end_) {
            if (*p_ != '<') {
                p_++;
                continue;
            }
            // Comments are skipped whole; otherwise only a '<' followed by a letter, '/', '!' or
            // '?' opens a tag, as in "<p" or "</div", while "a < b" stays text.
            if (startsWith("<!--")) {
                if (!skipComment()) return false;
            } else if (p_ + 1 < end_ && (isLetter(p_[1]) || p_[1] == '/' || p_[1] == '!' || p_[1] == '?')) {
                if (!readTag()) return false;
            } else {
                p_++;  // a lone '<' is text
            }
        }
        return true;
    }

private:
    const char* text_;
    const char* end_;
    const char* p_;
    Page& page_;
    std::string& error_;
    // Set by a breaking tag and taken by the next embed, so any number of breaks between two
    // embeds still asks for just one new line.
    bool newLinePending_ = false;

    // Counts newlines from the start on each call, with the first line as 1; it is called only for
    // errors and once per embed.
    int lineAt(const char* q) const {
        int line = 1;
        for (const char* r = text_; r < q && r < end_; r++) {
            if (*r == '\n') line++;
        }
        return line;
    }

    void setPosition(const char* q) { p_ = q; }

    bool fail(const std::string& what) { return failAt(p_, what); }

    bool failAt(const char* q, const std::string& what) {
        error_ = "line " + std::to_string(lineAt(q)) + ": " + what;
        return false;
    }

    bool startsWith(const char* s) const {
        size_t n = strlen(s);
        // The length is checked first, so memcmp never reads past end_.
        return (size_t)(end_ - p_) >= n && memcmp(p_, s, n) == 0;
    }

    bool skipComment() {
        const char* start = p_;
        // The search begins after "<!--", so "<!-->" is not taken as closed; the comment ends
        // right after the first "-->".
        for (const char* q = p_ + 4; q + 3 <= end_; q++) {
            if (memcmp(q, "-->", 3) == 0) {
                p_ = q + 3;
                return true;
            }
        }
        return failAt(start, "a comment \"<!--\" is never closed with \"-->\"");
    }

    void skipSpaces() {
        while (p_ < end_ && isSpace(*p_)) p_++;
    }

    std::string readTagName() {
        std::string name;
        // A leading '/' is kept and the letters are lowered, so "<EMBED" matches "embed" and
        // closing tags such as "/p" get names of their own.
        if (p_ < end_ && *p_ == '/') name += *p_++;
        while (p_ < end_ && !isSpace(*p_) && *p_ != '>' && *p_ != '/') name += (char)lowerAscii((unsigned char)*p_++);
        return name;
    }

    bool readTag() {
        const char* start = p_;
        p_++;  // '<'
        std::string name = readTagName();
        // embed and body read their attributes themselves, so they skip the breaking-tag check and
        // the generic skip below.
        if (name == "embed") return readEmbed(start);
        if (name == "body") return readBody(start);
        for (const char* breaking : BREAKING_TAGS) {
            if (name == breaking) newLinePending_ = true;
        }
        if (!skipRestOfTag(start, name)) return false;
        // The title's text is read only after its opening tag is skipped; its closing tag is then
        // met by read() as an ordinary tag.
        if (name == "title") return readTitle();
        return true;
    }

    // Moves past the '>' that ends a tag other than embed, over quoted values.
    bool skipRestOfTag(const char* start, const std::string& name) {
        char quote = 0;
        for (; p_ < end_; p_++) {
            if (quote != 0) {
                if (*p_ == quote) quote = 0;
            } else if (*p_ == '"' || *p_ == '\'') {
                quote = *p_;
            } else if (*p_ == '>') {
                p_++;
                return true;
            }
        }
        return failAt(start, "the tag <" + name + " is never closed with '>'");
    }

    bool readTitle() {
        // The title runs to the next "</", whatever tag that opens, or to the end of the page.
        const char* begin = p_;
        while (p_ < end_ && !(*p_ == '<' && p_ + 1 < end_ && p_[1] == '/')) p_++;
        std::string title(begin, p_);
        // Runs of white space show as one blank, as in a browser's title bar.
        std::string collapsed;
        for (char c : title) {
            if (isSpace(c)) {
                if (!collapsed.empty() && collapsed.back() != ' ') collapsed += ' ';
            } else {
                collapsed += c;
            }
        }
        while (!collapsed.empty() && collapsed.back() == ' ') collapsed.pop_back();
        // Only the first title counts; later ones are read past and dropped.
        if (page_.title.empty()) page_.title = collapsed;
        return true;
    }

    bool readEmbed(const char* start) {
        if ((int)page_.embeds.size() >= PAGE_MAX_EMBEDS)
            return failAt(start, "more than " + std::to_string(PAGE_MAX_EMBEDS) + " <embed> tags");
        PageEmbed embed;
        embed.line = lineAt(start);
        embed.newLineBefore = newLinePending_;
        // Cleared so that breaking tags before this embed do not also push the embed after it onto
        // a new line.
        newLinePending_ = false;
        if (!readAttributes(start, "embed", embed)) return false;
        // A missing width or height keeps the PageEmbed's own default; one that is present but bad
        // fails the page.
        if (!readSize(embed, "width", &embed.width) || !readSize(embed, "height", &embed.height)) return false;
        page_.embeds.push_back(embed);
        return true;
    }

    // The page's background, from the first body tag's "bgcolor" when it is "#RRGGBB".
    bool readBody(const char* start) {
        PageEmbed body;
        if (!readAttributes(start, "body", body)) return false;
        const char* colour = body.attribute("bgcolor");
        // Once background holds 0 or more, later bgcolors are ignored; a colour not written as '#'
        // and six characters leaves it unchanged, with no error.
        if (page_.background >= 0 || colour == NULL || colour[0] != '#' || strlen(colour) != 7) return true;
        int value = 0;
        for (int i = 1; i < 7; i++) {
            char c = colour[i];
            // Hex digits are taken in either case: "#1A2b3C" gives 0x1A2B3C, and any other
            // character leaves the background unchanged.
            int d = isDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
            if (d < 0) return true;
            value = value * 16 + d;
        }
        page_.background = value;
        return true;
    }

    // Reads attributes up to the '>' that ends the tag.
    bool readAttributes(const char* start, const char* tag, PageEmbed& holder) {
        for (;;) {
            skipSpaces();
            if (p_ >= end_) return failAt(start, std::string("the <") + tag + "> tag is never closed with '>'");
            if (*p_ == '>') {
                p_++;
                return true;
            }
            // A '/' anywhere between attributes is skipped, not only the one just before '>'.
            if (*p_ == '/') {  // the self-closing form "<embed ... />"
                p_++;
                continue;
            }
            if (!readAttribute(start, tag, holder)) return false;
        }
    }

    bool readAttribute(const char* start, const char* tag, PageEmbed& embed) {
        if (*p_ == '"' || *p_ == '\'' || *p_ == '=' || *p_ == '<')
            return failAt(p_, std::string("unexpected '") + *p_ + "' in the <" + tag + "> tag where an attribute name belongs");
        std::string name;
        // The name runs up to a space, '>', '/', '=', a quote or '<'; a '/' or '>' that ends it is
        // left for readAttributes.
        while (p_ < end_ && !isSpace(*p_) && *p_ != '>' && *p_ != '/' && *p_ != '=' && *p_ != '"' && *p_ != '\'' &&
               *p_ != '<')
            name += *p_++;
        if (p_ < end_ && (*p_ == '"' || *p_ == '\'' || *p_ == '<'))
            return failAt(p_, std::string("unexpected '") + *p_ + "' in the attribute name \"" + name + "\"");
        std::string value;
        // If no '=' follows the spaces, p_ goes back to the end of the name so the next attribute
        // starts there, and this attribute keeps an empty value.
        const char* afterName = p_;
        skipSpaces();
        if (p_ < end_ && *p_ == '=') {
            p_++;
            skipSpaces();
            if (!readValue(start, tag, name, value)) return false;
        } else {
            p_ = afterName;
        }
        // Names compare case-insensitively, so "WIDTH" after "width" is dropped even though its
        // value was already read.
        for (const EmbedAttribute& seen : embed.attributes) {
            if (sameNoCase(seen.name, name.c_str())) return true;  // as in browsers, the first one counts
        }
        // Only distinct names count towards the limit, since repeats have returned above.
        if ((int)embed.attributes.size() >= EMBED_MAX_ATTRIBUTES)
            return failAt(start, std::string("the <") + tag + "> tag has more than " + std::to_string(EMBED_MAX_ATTRIBUTES) +
                                     " attributes");
        embed.attributes.push_back(EmbedAttribute{name, value});
        return true;
    }

    bool readValue(const char* start, const char* tag, const std::string& name, std::string& value) {
        if (p_ >= end_) return failAt(start, std::string("the <") + tag + "> tag is never closed with '>'");
        std::string raw;
        // A quoted value may hold '>', spaces and the other quote; it ends only at its own quote.
        if (*p_ == '"' || *p_ == '\'') {
            char quote = *p_;
            const char* open = p_++;
            while (p_ < end_ && *p_ != quote) raw += *p_++;
            if (p_ >= end_) return failAt(open, "the value of attribute \"" + name + "\" has no closing quote");
            p_++;
        } else {
            if (*p_ == '>') return failAt(p_, "attribute \"" + name + "\" has '=' but no value");
            // An unquoted value ends at a space or '>', so "width=200/>" reads "200/" as the
            // value, which readSize then rejects.
            while (p_ < end_ && !isSpace(*p_) && *p_ != '>') {
                if (*p_ == '"' || *p_ == '\'' || *p_ == '<' || *p_ == '=' || *p_ == '`')
                    return failAt(p_, std::string("unexpected '") + *p_ + "' in the unquoted value of attribute \"" +
                                          name + "\"");
                raw += *p_++;
            }
        }
        // Values are decoded only after they are cut out, so an encoded quote such as &quot; never
        // ends one.
        value = decodeReferences(raw);
        return true;
    }

    // The character references a page writes in attribute values; others stay as written.
    static std::string decodeReferences(const std::string& raw) {
        static const struct {
            const char* name;
            char c;
        } named[] = {{"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}, {"nbsp;", '\xA0'}};
        std::string out;
        for (size_t i = 0; i < raw.size(); i++) {
            if (raw[i] != '&') {
                out += raw[i];
                continue;
            }
            bool done = false;
            for (const auto& n : named) {
                size_t len = strlen(n.name);
                // Names match case-sensitively and need their ';': "&amp;" gives '&', while
                // "&AMP;" and "&amp" stay as written.
                if (raw.compare(i + 1, len, n.name) == 0) {
                    out += n.c;
                    i += len;
                    done = true;
                    break;
                }
            }
            // "&#65;" and "&#x41;" both give 'A'; "&#300;", "&#0;" or a reference without ';' is
            // copied unchanged.
            if (!done && i + 2 < raw.size() && raw[i + 1] == '#') {
                size_t j = i + 2;
                bool hex = j < raw.size() && (raw[j] == 'x' || raw[j] == 'X');
                if (hex) j++;
                unsigned long code = 0;
                size_t digits = 0;
                // At most eight digits are read, which keeps code within unsigned long; a longer
                // number has no ';' after its eighth digit and stays as written.
                for (; j < raw.size() && digits < 8; j++, digits++) {
                    char c = raw[j];
                    int d = isDigit(c) ? c - '0'
                            : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                            : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                          : -1;
                    if (d < 0) break;
                    code = code * (hex ? 16 : 10) + d;
                }
                // Only characters of the page's 8-bit code page can reach the plug-in.
                if (digits > 0 && j < raw.size() && raw[j] == ';' && code >= 1 && code <= 255) {
                    out += (char)code;
                    // i lands on the ';', and the loop's own step then moves past it.
                    i = j;
                    done = true;
                }
            }
            if (!done) out += '&';
        }
        return out;
    }

    bool readSize(const PageEmbed& embed, const char* name, int* size) {
        const char* value = embed.attribute(name);
        if (value == NULL) return true;
        const char* q = value;
        while (isSpace(*q)) q++;
        long n = 0;
        int digits = 0;
        for (; isDigit(*q) && digits < 6; q++, digits++) n = n * 10 + (*q - '0');
        // An optional "px" and surrounding spaces are allowed: " 200px " gives 200, while "0",
        // "50%" and a seventh digit fail.
        if (q[0] == 'p' && q[1] == 'x') q += 2;
        while (isSpace(*q)) q++;
        if (digits == 0 || *q != '\0' || n < 1 || n > EMBED_MAX_SIZE) {
            // The message uses the embed's recorded line, since p_ has already moved past the tag.
            error_ = "line " + std::to_string(embed.line) + ": embed " + name + " \"" + value +
                     "\" is not a size in pixels (1 to " + std::to_string(EMBED_MAX_SIZE) + ")";
            return false;
        }
        *size = (int)n;
        return true;
    }
};

}  // namespace

const char* PageEmbed::attribute(const char* name) const {
    for (const EmbedAttribute& a : attributes) {
        if (sameNoCase(a.name, name)) return a.value.c_str();
    }
    return NULL;
}

bool parsePage(const char* text, size_t length, Page& page, std::string& error) {
    page = Page();
    error.clear();
    // A null text is read as an empty page, which parses with no embeds.
    if (text == NULL) length = 0;
    PageReader reader(text != NULL ? text : "", length, page, error);
    return reader.read();
}

std::vector<std::string> splitMimeTypes(const char* list) {
    std::vector<std::string> types;
    if (list == NULL) return types;
    const char* p = list;
    for (;;) {
        // "a/x | b/y||" gives "a/x" and "b/y": each piece is trimmed and empty ones are dropped.
        const char* bar = strchr(p, '|');
        const char* stop = bar != NULL ? bar : p + strlen(p);
        const char* a = p;
        const char* b = stop;
        while (a < b && isSpace(*a)) a++;
        while (b > a && isSpace(b[-1])) b--;
        if (b > a) types.push_back(std::string(a, b));
        if (bar == NULL) break;
        p = bar + 1;
    }
    return types;
}

bool mimeTypeListed(const std::vector<std::string>& types, const char* type) {
    if (type == NULL) return false;
    for (const std::string& t : types) {
        if (sameNoCase(t, type)) return true;
    }
    return false;
}

std::vector<EmbedPlace> layoutEmbeds(const Page& page, int maxWidth, int* pageWidth, int* pageHeight) {
    std::vector<EmbedPlace> places;
    int x = PAGE_MARGIN, y = PAGE_MARGIN, rowHeight = 0, right = 0;
    for (const PageEmbed& e : page.embeds) {
        // x past the margin means the row already holds an embed; the first embed of a row is
        // never wrapped, even when it is wider than maxWidth.
        bool rowHasEmbeds = x > PAGE_MARGIN;
        if (rowHasEmbeds && (e.newLineBefore || x + e.width + PAGE_MARGIN > maxWidth)) {
            x = PAGE_MARGIN;
            // A wrap moves down by the row's tallest embed plus one margin.
            y += rowHeight + PAGE_MARGIN;
            rowHeight = 0;
        }
        places.push_back(EmbedPlace{x, y});
        x += e.width + PAGE_MARGIN;
        // right includes the margin after the embed, so the page width ends with one margin on the
        // right.
        if (x > right) right = x;
        if (e.height > rowHeight) rowHeight = e.height;
    }
    // With no embeds the page is just two margins in each direction.
    if (pageWidth != NULL) *pageWidth = right > 0 ? right : 2 * PAGE_MARGIN;
    if (pageHeight != NULL) *pageHeight = y + rowHeight + PAGE_MARGIN;
    return places;
}

std::string jsonString(const char* text) {
    std::string out;
    if (text == NULL) return out;
    size_t length = strlen(text);
    // The buffer gets one byte beyond decodedUtf8Length and is then cut to the count that
    // decodeToUtf8 returns.
    std::string utf8(decodedUtf8Length(text, length) + 1, '\0');
    utf8.resize(decodeToUtf8(text, length, &utf8[0], utf8.size()));
    for (unsigned char c : utf8) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20 || c == 0x7F) {
            char escape[8];
            snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += (char)c;
        }
    }
    return out;
}
