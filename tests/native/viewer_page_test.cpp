// The viewer's reading of pages, its choice of plug-in by MIME type, its layout of the
// embeds, its JSON texts and its command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/viewer/options.h"
#include "tools/viewer/page.h"

namespace {

// Parses a page that must be accepted, showing the parser's error if it is not.
Page readOk(const std::string& text) {
    Page page;
    std::string error;
    EXPECT_TRUE(parsePage(text.data(), text.size(), page, error)) << error;
    return page;
}

// Attribute names come in the order the embed keeps them, which is page order.
std::vector<std::string> namesOf(const PageEmbed& e) {
    std::vector<std::string> names;
    for (const EmbedAttribute& a : e.attributes) names.push_back(a.name);
    return names;
}

// Values come in the same order as namesOf, so the two lists line up by index.
std::vector<std::string> valuesOf(const PageEmbed& e) {
    std::vector<std::string> values;
    for (const EmbedAttribute& a : e.attributes) values.push_back(a.value);
    return values;
}

// Single quotes, double quotes and no quotes all give values, and a bare name like game gets an
// empty value. &amp;, &lt;, &gt; and numeric references are decoded, and a "px" suffix is accepted
// on a size. line is where the tag starts, here after one newline.
TEST(ViewerPage, AttributesComeInPageOrderWithEveryQuotingStyle) {
    Page page = readOk(
        "<html><body>\n<EMBED Type='application/x-fragscope-quake3' server=\"q.example:27960\" game\n"
        "  width=300 height=\"200px\" data-note=\"a &amp; b &lt;c&gt; &#65;&#x42;\" name=last></body>");
    ASSERT_EQ(page.embeds.size(), 1u);
    const PageEmbed& e = page.embeds[0];
    EXPECT_EQ(namesOf(e), (std::vector<std::string>{"Type", "server", "game", "width", "height", "data-note", "name"}));
    EXPECT_EQ(valuesOf(e), (std::vector<std::string>{"application/x-fragscope-quake3", "q.example:27960", "", "300",
                                                     "200px", "a & b <c> AB", "last"}));
    EXPECT_EQ(e.width, 300);
    EXPECT_EQ(e.height, 200);
    EXPECT_EQ(e.line, 2);
    // attribute looks names up without case and gives null for an absent one.
    EXPECT_STREQ(e.attribute("TYPE"), "application/x-fragscope-quake3");
    EXPECT_EQ(e.attribute("missing"), nullptr);
}

// A comment hides the embed inside it, and a lone '<' in text is not read as a tag.
TEST(ViewerPage, EmbedsComeInPageOrderAndCommentsHideTheirs) {
    Page page = readOk(
        "<title>  Four\n  panels </title>\n"
        "<embed type=a server=one>\n"
        "<!-- <embed type=hidden> -->\n"
        "<p>text with a lone < sign</p>\n"
        "<embed type=b server=two />\n"
        "<br><embed type=c>");
    // Runs of blanks and newlines in the title fold to single spaces, and its ends are trimmed.
    EXPECT_EQ(page.title, "Four panels");
    ASSERT_EQ(page.embeds.size(), 3u);
    EXPECT_STREQ(page.embeds[0].attribute("server"), "one");
    EXPECT_STREQ(page.embeds[1].attribute("server"), "two");
    EXPECT_STREQ(page.embeds[2].attribute("type"), "c");
    EXPECT_EQ(page.embeds[1].line, 6);
    // The self-closing slash is no attribute.
    EXPECT_EQ(namesOf(page.embeds[1]), (std::vector<std::string>{"type", "server"}));
    // A plain newline before an embed does not set newLineBefore, but the closing </p> and the
    // <br> do.
    EXPECT_FALSE(page.embeds[0].newLineBefore);
    EXPECT_TRUE(page.embeds[1].newLineBefore);  // the </p>
    EXPECT_TRUE(page.embeds[2].newLineBefore);  // the <br>
}

// bgcolor gives a colour only as '#' and six hex digits, in any case. Anything else leaves
// background at -1, and of two bodies the first one's value stands.
TEST(ViewerPage, TheBodyNamesThePagesBackground) {
    struct {
        const char* text;
        int background;
    } cases[] = {
        {"<body bgcolor=\"#202020\"><embed type=x>", 0x202020},
        {"<BODY text=white BGCOLOR='#a0B1c2'>", 0xA0B1C2},
        {"<body bgcolor=\"#2020\">", -1},
        {"<body bgcolor=black>", -1},
        {"<body bgcolor=\"#12345g\">", -1},
        {"<body>", -1},
        {"<body bgcolor=#000001><body bgcolor=#ffffff>", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(readOk(c.text).background, c.background) << c.text;
    Page page;
    std::string error;
    // The open quote runs to the end of the text, so the page is refused with the reason named.
    EXPECT_FALSE(parsePage("<body bgcolor='#000000>", 23, page, error));
    EXPECT_NE(error.find("the value of attribute \"bgcolor\" has no closing quote"), std::string::npos) << error;
}

// Without width or height, an embed gets 300 by 150.
TEST(ViewerPage, AnEmbedWithoutSizeGetsTheBrowsersDefault) {
    Page page = readOk("<embed type=x>");
    ASSERT_EQ(page.embeds.size(), 1u);
    EXPECT_EQ(page.embeds[0].width, 300);
    EXPECT_EQ(page.embeds[0].height, 150);
}

// The second server differs only in case, so it counts as the same attribute and is dropped rather
// than listed.
TEST(ViewerPage, ARepeatedAttributeKeepsItsFirstValueAsInBrowsers) {
    Page page = readOk("<embed server=first type=x SERVER=second>");
    ASSERT_EQ(page.embeds.size(), 1u);
    EXPECT_EQ(namesOf(page.embeds[0]), (std::vector<std::string>{"server", "type"}));
    EXPECT_STREQ(page.embeds[0].attribute("server"), "first");
}

// &copy;, the numeric references &#0; and &#300;, and a lone '&' are kept as written, and so are
// blanks and backslashes.
TEST(ViewerPage, AValueKeepsBlanksBackslashesAndUnknownReferences) {
    Page page = readOk("<embed server=\"a b\\c &copy; &#0; &#300; &\">");
    ASSERT_EQ(page.embeds.size(), 1u);
    EXPECT_STREQ(page.embeds[0].attribute("server"), "a b\\c &copy; &#0; &#300; &");
}

// Holds one page that must be refused, and a piece of the error text it must give.
struct MalformedPage {
    std::string text;
    const char* message;  // a part of the error that names what is wrong
};

TEST(ViewerPage, MalformedPagesGiveAnErrorThatNamesTheLine) {
    const MalformedPage cases[] = {
        {"<embed type=\"x", "line 1: the value of attribute \"type\" has no closing quote"},
        {"\n<embed type='x>", "line 2: the value of attribute \"type\" has no closing quote"},
        {"<embed type=x", "line 1: the <embed> tag is never closed"},
        {"<embed type=x ", "line 1: the <embed> tag is never closed"},
        {"\n\n<embed width=\"abc\">", "line 3: embed width \"abc\" is not a size in pixels"},
        {"<embed width=0>", "embed width \"0\" is not a size"},
        {"<embed width=\"100%\">", "embed width \"100%\" is not a size"},
        {"<embed height=4001>", "embed height \"4001\" is not a size"},
        {"<embed height=-5>", "embed height \"-5\" is not a size"},
        {"<embed height=\"\">", "embed height \"\" is not a size"},
        {"<embed width=99999999999999999999>", "is not a size"},
        {"<!-- never closed <embed type=x>", "line 1: a comment \"<!--\" is never closed"},
        {std::string("<embed type=x>\n\0", 16), "line 2: the page holds a zero byte"},
        {"<embed \"x\">", "unexpected '\"'"},
        {"<embed =x>", "unexpected '='"},
        {"<embed type=>", "attribute \"type\" has '=' but no value"},
        {"<embed a=b\"c>", "unexpected '\"' in the unquoted value of attribute \"a\""},
        {"<embed na\"me=x>", "unexpected '\"' in the attribute name \"na\""},
        {"<div class=\"a>\n<embed type=x>", "line 1: the tag <div is never closed"},
    };
    for (const MalformedPage& c : cases) {
        Page page;
        std::string error;
        EXPECT_FALSE(parsePage(c.text.data(), c.text.size(), page, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << "page: " << c.text << "\nerror: " << error;
    }
}

// The loops build one more than each limit, and the messages give that limit as 64 for embeds and
// for the attributes of one embed.
TEST(ViewerPage, TooManyEmbedsOrAttributesAreRefused) {
    std::string many;
    for (int i = 0; i <= PAGE_MAX_EMBEDS; i++) many += "<embed type=x>";
    Page page;
    std::string error;
    EXPECT_FALSE(parsePage(many.data(), many.size(), page, error));
    EXPECT_NE(error.find("more than 64 <embed> tags"), std::string::npos) << error;

    std::string wide = "<embed";
    for (int i = 0; i <= EMBED_MAX_ATTRIBUTES; i++) wide += " a" + std::to_string(i) + "=v";
    wide += ">";
    EXPECT_FALSE(parsePage(wide.data(), wide.size(), page, error));
    EXPECT_NE(error.find("more than 64 attributes"), std::string::npos) << error;
}

// Only the given length is read: 14 bytes hold the first tag whole, while 20 bytes end inside the
// second tag, which is then unclosed.
TEST(ViewerPage, ThePageIsReadOnlyAsFarAsItsLength) {
    const char text[] = "<embed type=x><embed type=y>";
    Page page = readOk(std::string(text, 14));
    ASSERT_EQ(page.embeds.size(), 1u);
    // Cut inside the second tag: that tag is unclosed.
    std::string error;
    EXPECT_FALSE(parsePage(text, 20, page, error));
    // An empty page, even from a null pointer, is accepted and clears the embeds left by the
    // earlier parse of the same Page.
    EXPECT_TRUE(parsePage(NULL, 0, page, error));
    EXPECT_TRUE(page.embeds.empty());
}

TEST(ViewerPage, EveryCutOfAPageIsReadOrRefusedWithinItsBytes) {
    const std::string text =
        "<!DOCTYPE html><title>T</title><body bgcolor=\"#102030\"><!-- note -->\n"
        "<embed type='application/x-fragscope-quake3' server=\"a&amp;b:1\" game width=560 height=\"240\"/>\n"
        "<p>x < y</p><br><embed type=x name=&#65;>";
    // Every cut must give a result whose success matches an empty error, and the full text must
    // give both embeds.
    for (size_t cut = 0; cut <= text.size(); cut++) {
        // An exact-size copy, so that the sanitizer sees any read past the cut.
        std::vector<char> bytes(text.begin(), text.begin() + cut);
        Page page;
        std::string error;
        bool ok = parsePage(bytes.data(), bytes.size(), page, error);
        EXPECT_EQ(ok, error.empty()) << cut;
        if (cut == text.size()) {
            EXPECT_TRUE(ok) << error;
            EXPECT_EQ(page.embeds.size(), 2u);
        }
    }
}

// Entries are split at '|', trimmed of blanks and dropped when empty, and an empty or null value
// gives no types.
TEST(ViewerMimeTypes, TheVersionValueSplitsAtBars) {
    EXPECT_EQ(splitMimeTypes("application/x-fragscope-plugin|application/x-fragscope-quake3| |x-c |"),
              (std::vector<std::string>{"application/x-fragscope-plugin", "application/x-fragscope-quake3", "x-c"}));
    EXPECT_TRUE(splitMimeTypes("").empty());
    EXPECT_TRUE(splitMimeTypes(NULL).empty());
}

// A type matches only a whole listed entry, with case ignored. A shorter type, a longer type, a
// type with a suffix, an empty type and null do not match.
TEST(ViewerMimeTypes, AnEmbedMatchesOnlyAWholeTypeWithCaseIgnored) {
    std::vector<std::string> types = splitMimeTypes("application/x-fragscope-plugin|application/x-fragscope-unreal");
    struct {
        const char* type;
        bool listed;
    } cases[] = {
        {"application/x-fragscope-plugin", true},  {"APPLICATION/X-Fragscope-Unreal", true},
        {"application/x-fragscope", false},        {"application/x-fragscope-plugin;", false},
        {"application/x-fragscope-pluginx", false}, {"", false},
        {NULL, false},
    };
    for (const auto& c : cases) EXPECT_EQ(mimeTypeListed(types, c.type), c.listed) << (c.type ? c.type : "(null)");
}

// Embeds sit 8 pixels from the edge and 8 apart. The first row holds 500 at x 8 and 500 at x 516,
// and a third would start at 1024 and run past 1100. It therefore starts a new row at 8 + 200 + 8
// = 216, where 200 is the first row's tallest. The <br> opens a row at 216 + 50 + 8 = 274, the
// page ends at 274 + 10 + 8 = 292, and the width is 516 + 500 + 8 = 1024.
TEST(ViewerLayout, EmbedsFlowInRowsThatBreakAtLineBreaksAndAtTheWidth) {
    Page page = readOk(
        "<embed width=500 height=100><embed width=500 height=200><embed width=500 height=50>"
        "<br><embed width=100 height=10>");
    int width = 0, height = 0;
    std::vector<EmbedPlace> places = layoutEmbeds(page, 1100, &width, &height);
    ASSERT_EQ(places.size(), 4u);
    EXPECT_EQ(places[0].x, 8);
    EXPECT_EQ(places[0].y, 8);
    EXPECT_EQ(places[1].x, 516);
    EXPECT_EQ(places[1].y, 8);
    EXPECT_EQ(places[2].x, 8);  // 1032 + 500 + 8 passes 1100
    EXPECT_EQ(places[2].y, 216);
    EXPECT_EQ(places[3].x, 8);  // the <br>
    EXPECT_EQ(places[3].y, 274);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 292);
}

// An embed wider than the page is still placed, alone on its row. The second embed goes to 8 + 10
// + 8 = 26, and the width grows to 8 + 2000 + 8 = 2016.
TEST(ViewerLayout, AnEmbedWiderThanThePageStillGetsARowOfItsOwn) {
    Page page = readOk("<br><embed width=2000 height=10><embed width=2000 height=10>");
    int width = 0, height = 0;
    std::vector<EmbedPlace> places = layoutEmbeds(page, 1000, &width, &height);
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].y, 8);  // a line break before the first embed moves nothing
    EXPECT_EQ(places[1].y, 26);
    EXPECT_EQ(width, 2016);
}

TEST(ViewerJson, TextsAreEscapedAndTurnedIntoUtf8) {
    struct {
        const char* text;
        const char* json;
    } cases[] = {
        {"plain", "plain"},
        {"say \"hi\"\\", "say \\\"hi\\\"\\\\"},
        {"tab\there\nnew", "tab\\u0009here\\u000anew"},
        {"\x80 caf\xE9", "\xE2\x82\xAC caf\xC3\xA9"},
        {"\x81", "\xEF\xBF\xBD"},
        {"^1Red", "^1Red"},
        {"\xD0\x94\xD0\xB8\xD0\xBC\xD0\xB0 \xE5\xB0\x8F", "\xD0\x94\xD0\xB8\xD0\xBC\xD0\xB0 \xE5\xB0\x8F"},  // UTF-8 as it is
        {"Zo\xC3", "Zo\xC3\x83"},  // a cut sequence: Windows-1252
    };
    for (const auto& c : cases) EXPECT_EQ(jsonString(c.text), c.json) << c.text;
    EXPECT_EQ(jsonString(NULL), "");
}

// With no options, the window stays open, no JSON is printed and the host version is 0x000E.
TEST(ViewerOptions, TheCommandLineIsReadWithItsDefaults) {
    const char* plain[] = {"viewer", "p.dll", "page.html"};
    ViewerOptions o;
    std::string error;
    ASSERT_TRUE(parseViewerOptions(3, plain, o, error)) << error;
    EXPECT_EQ(o.pluginPath, "p.dll");
    EXPECT_EQ(o.pagePath, "page.html");
    EXPECT_EQ(o.hostVersion, 0x000E) << "a host with scripting, through which the report reads the panels";
    EXPECT_EQ(o.seconds, 0);  // a window stays open until closed
    EXPECT_FALSE(o.printJson);

    // With a screenshot and JSON asked for and no --seconds, the run lasts 5 seconds, and "0.8"
    // becomes 0x0008.
    const char* headless[] = {"viewer", "--screenshot", "out.png", "--json", "--host-version", "0.8", "p.dll", "x.html"};
    ASSERT_TRUE(parseViewerOptions(8, headless, o, error)) << error;
    EXPECT_EQ(o.screenshotPath, "out.png");
    EXPECT_TRUE(o.printJson);
    EXPECT_EQ(o.seconds, 5);
    EXPECT_EQ(o.hostVersion, 0x0008);

    // Without a DLL the installed plug-ins are searched.
    const char* pageOnly[] = {"viewer", "--json", "demo.html"};
    ASSERT_TRUE(parseViewerOptions(3, pageOnly, o, error)) << error;
    // The same options object is reused, so the empty plug-in path shows that the parse sets it
    // afresh instead of keeping p.dll.
    EXPECT_EQ(o.pluginPath, "");
    EXPECT_EQ(o.pagePath, "demo.html");

    const char* timed[] = {"viewer", "--json", "--seconds", "12", "--max-width", "800", "p.dll", "x.html"};
    ASSERT_TRUE(parseViewerOptions(8, timed, o, error)) << error;
    EXPECT_EQ(o.seconds, 12);
    EXPECT_EQ(o.maxWidth, 800);
}

// A lone argument ending in .DLL is taken as a plug-in, and a page is asked for after it. Zero or
// non-numeric seconds, a trailing option with no value, a version without a dot, a minor past 255,
// a width of 50 and an unknown option are each refused.
TEST(ViewerOptions, BadCommandLinesAreRefusedWithAReason) {
    struct {
        std::vector<const char*> args;
        const char* message;
    } cases[] = {
        {{"viewer", "P.DLL"}, "P.DLL is a plug-in: a page is needed after it"},
        {{"viewer"}, "a page is needed"},
        {{"viewer", "--json"}, "a page is needed"},
        {{"viewer", "p.dll", "a.html", "b.html"}, "one too many"},
        {{"viewer", "--seconds", "0", "p.dll", "a.html"}, "--seconds \"0\""},
        {{"viewer", "--seconds", "5x", "p.dll", "a.html"}, "--seconds \"5x\""},
        {{"viewer", "p.dll", "a.html", "--seconds"}, "--seconds needs a value"},
        {{"viewer", "--host-version", "9", "p.dll", "a.html"}, "--host-version \"9\""},
        {{"viewer", "--host-version", "0.256", "p.dll", "a.html"}, "--host-version \"0.256\""},
        {{"viewer", "--max-width", "50", "p.dll", "a.html"}, "--max-width \"50\""},
        {{"viewer", "--fast", "p.dll", "a.html"}, "unknown option --fast"},
    };
    for (const auto& c : cases) {
        ViewerOptions o;
        std::string error;
        EXPECT_FALSE(parseViewerOptions((int)c.args.size(), c.args.data(), o, error)) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// The major number fills the high byte and the minor the low one, so "0.11" gives 0x000B and "1.0"
// gives 0x0100. Both parts must be digits, with exactly one dot between them and a minor of at
// most 255.
TEST(ViewerOptions, HostVersionsAreMajorDotMinor) {
    struct {
        const char* text;
        bool ok;
        uint16_t version;
    } cases[] = {
        {"0.9", true, 0x0009}, {"0.11", true, 0x000B}, {"1.0", true, 0x0100}, {"0.255", true, 0x00FF},
        {"0.", false, 0},      {".9", false, 0},       {"0.9.1", false, 0},   {"-1.0", false, 0},
        {"a.b", false, 0},     {"", false, 0},
    };
    for (const auto& c : cases) {
        // Starting from 0xFFFF makes a value written on success visible.
        uint16_t version = 0xFFFF;
        EXPECT_EQ(parseHostVersion(c.text, &version), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(version, c.version) << c.text;
        }
    }
}

}  // namespace
