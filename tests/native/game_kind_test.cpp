/*
 * Checks how selectGameKind picks a game from a plug-in's MIME type and its page attributes and
 * copies a server text out of them, and how splitServerPort cuts that text into host and port. The
 * type matches without regard to case, and a null or unknown type gives Quake 3. In the cases here
 * a "game" attribute turns the Quake 3 type into Kingpin, whatever its value, while Half-Life and
 * Unreal stay as they are.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_kind.h"

namespace {

// Attribute names and values as two parallel lists: element i of one belongs to element i of the
// other.
struct Page {
    std::vector<const char*> names;
    std::vector<const char*> values;
};

// An empty page passes NULL lists with a count of 0, since taking &names[0] of an empty vector is
// undefined.
int select(const char* type, const Page& page, char* server, size_t size) {
    return selectGameKind(type, (int)page.names.size(), page.names.empty() ? NULL : &page.names[0],
                          page.values.empty() ? NULL : &page.values[0], server, size);
}

TEST(SelectGameKind, TypeAndAttributesChooseTheGame) {
    struct Case {
        const char* type;
        Page page;
        int kind;
    } cases[] = {
        {"application/x-fragscope-plugin", {}, GAME_KINGPIN},
        {"Application/X-Fragscope-Plugin", {}, GAME_KINGPIN},
        {"application/x-fragscope-quake3", {}, GAME_QUAKE3},
        {"application/x-fragscope-quake3", {{"game"}, {""}}, GAME_KINGPIN},
        {"application/x-fragscope-quake3", {{"GAME"}, {"quake3"}}, GAME_KINGPIN},
        {"application/x-fragscope-halflife", {{"game"}, {"x"}}, GAME_HALFLIFE},
        {"application/x-fragscope-unreal", {}, GAME_UNREAL},
        {"APPLICATION/X-FRAGSCOPE-UNREAL", {{"game"}, {""}}, GAME_UNREAL},
        {NULL, {}, GAME_QUAKE3},
        {"text/html", {}, GAME_QUAKE3},
    };
    for (const Case& c : cases) {
        char server[128] = "";
        EXPECT_EQ(c.kind, select(c.type, c.page, server, sizeof server)) << (c.type ? c.type : "(null)");
    }
}

TEST(SelectGameKind, TheLastServerOrNameWins) {
    char server[128] = "";
    Page page = {{"server", "width", "NAME"}, {"first:1", "400", "second:2"}};
    select("application/x-fragscope-plugin", page, server, sizeof server);
    EXPECT_STREQ("second:2", server);
}

TEST(SelectGameKind, AServerTextIsCutAt127Characters) {
    std::string longText(200, 'h');
    // 128 bytes hold 127 characters and the terminator, so a 200-character value keeps only its
    // first 127.
    char server[128];
    Page page = {{"server"}, {longText.c_str()}};
    select("application/x-fragscope-plugin", page, server, sizeof server);
    EXPECT_EQ(std::string(127, 'h'), server);
}

TEST(SplitServerPort, OnlyTheFirstColonSplits) {
    struct Case {
        const char* text;
        const char* host;
        const char* port;  // null: no colon
    } cases[] = {
        {"host:31510", "host", "31510"},
        {"host:", "host", ""},
        {"a:b:c", "a", "b:c"},
        {"host", "host", NULL},
        {"", "", NULL},
    };
    for (const Case& c : cases) {
        char server[128];
        // The text is copied into a writable buffer because splitServerPort ends the host in place
        // and returns a pointer into that same buffer, or NULL when there is no colon.
        strcpy(server, c.text);
        char* port = splitServerPort(server);
        EXPECT_STREQ(c.host, server);
        if (c.port == NULL)
            EXPECT_EQ(NULL, port) << c.text;
        else
            EXPECT_STREQ(c.port, port) << c.text;
    }
}

}  // namespace
