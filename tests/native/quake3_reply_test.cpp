// The Quake 3 reply parser, the OSP team display and the walk over a Player cell.
#include "games/quake3/quake3_reply.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// One row as the sink receives it: for rules the name, the value and an empty third. For a player
// line "12 50 name", first holds 50, second 12 and third the quoted name.
struct Row {
    std::string first, second, third;
};

// Records every sink call. The three texts start as "unchanged", so a case can tell a text never
// set from one set empty.
class RecordingSink : public ReplySink {
public:
    int acceptedCalls = 0;
    std::string hostName = "unchanged", maxPlayers = "unchanged", playerCount = "unchanged";
    std::vector<Row> rules, players;

    void accepted() override { acceptedCalls++; }
    // Keeps at most maxChars characters, as a bounded copy into the panel would.
    void setHostName(const char* text, size_t maxChars) override { hostName = std::string(text).substr(0, maxChars); }
    void setMaxPlayers(const char* text, size_t maxChars) override {
        maxPlayers = std::string(text).substr(0, maxChars);
    }
    void setPlayerCount(const char* text) override { playerCount = text; }
    void addRule(const char* name, const char* value) override { rules.push_back({name, value, ""}); }
    void addPlayer(const char* first, const char* second, const char* third) override {
        players.push_back({first, second, third});
    }
};

// Only the first field differs: it turns the OSP display on or off. Both start sorted on column 1,
// the score, with order -1, descending.
Q3Display displayOn() { return Q3Display{1, 1, -1, 0}; }
Q3Display displayOff() { return Q3Display{0, 1, -1, 0}; }

// The reply as the window receives it: the bytes, then the one terminator the receive
// buffer always keeps, in a block of exactly that size so that AddressSanitizer sees
// any read past it.
struct Reply {
    // The block is size + 1 bytes: the copied bytes, then the terminator at text[size], and
    // nothing after it.
    explicit Reply(const std::string& bytes) : size(bytes.size()), text((char*)malloc(bytes.size() + 1)) {
        memcpy(text, bytes.data(), bytes.size());
        text[size] = '\0';
    }
    ~Reply() { free(text); }
    // Copying is deleted, so two Replies never free the same block.
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    size_t size;
    char* text;
};

// The four 0xff bytes put before the reply text in every composed datagram; the status request
// starts with them too.
const std::string OOB = "\xff\xff\xff\xff";

// Reads TEST_DATA_DIR/quake3/name whole in 512-byte chunks. A missing file records a failure and
// gives an empty string, which the later asserts then stop on.
std::string readCapture(const char* name) {
    std::string path = std::string(TEST_DATA_DIR) + "/quake3/" + name;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == NULL) {
        ADD_FAILURE() << "cannot open " << path;
        return std::string();
    }
    std::string bytes;
    char chunk[512];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, n);
    fclose(file);
    return bytes;
}

// Sorts player rows as the players list does: each comparison gets fresh 128-byte
// copies of the two cells, at most 126 characters each, which it may rewrite.
std::vector<Row> sortRows(std::vector<Row> rows, int column, int order) {
    // Column 0 reads first, 1 reads second, and any other column reads third.
    auto cell = [column](const Row& row) -> const std::string& {
        return column == 0 ? row.first : column == 1 ? row.second : row.third;
    };
    // stable_sort keeps rows that compare equal in the order the sink received them.
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& x, const Row& y) {
        char a[128], b[128];
        // %.126s cuts each cell to 126 characters, so Q3_compareCells always gets a terminated
        // 128-byte buffer it may rewrite.
        snprintf(a, sizeof a, "%.126s", cell(x).c_str());
        snprintf(b, sizeof b, "%.126s", cell(y).c_str());
        return Q3_compareCells(a, b, column, order) < 0;
    });
    return rows;
}

// The third cell is where prefixed rows carry their sort number and marker, so most OSP tests
// compare only it.
std::vector<std::string> thirdColumn(const std::vector<Row>& rows) {
    std::vector<std::string> texts;
    for (const Row& row : rows) texts.push_back(row.third);
    return texts;
}

// ---------------------------------------------------------------------------------------
// Parse cases

struct ParseCase {
    const char* label;
    std::string reply;
    // Both the return of Q3_parseReply and the count of accepted() calls. In each rejected case
    // below the texts stay "unchanged" and no rows arrive.
    int accepted;
    std::string hostName;
    std::string maxPlayers;
    std::string playerCount;
    std::vector<Row> rules;
    std::vector<Row> players;  // in the order they are added
};

// A reply is taken only with the OOB bytes, statusResponse, its newline and an info string that
// ends in a newline. The host name then keeps 127 characters and the max players 7, while the
// rules keep full values. The host name changes only for a non-empty sv_hostname value. The player
// count is the number of player lines; a lone newline at the end, or anything after a zero byte,
// adds none. A player line with one field gives an empty ping.
std::vector<ParseCase> parseCases() {
    // 200 characters, so the host name shows the cut at 127 while the sv_hostname rule keeps all
    // 200.
    std::string longName(200, 'h');
    return {
        {"no player lines", OOB + "statusResponse\n\\sv_hostname\\Quiet\\sv_maxclients\\8\n", 1, "Quiet", "8", "0",
         {{"sv_hostname", "Quiet", ""}, {"sv_maxclients", "8", ""}}, {}},
        {"ends right after its info string", OOB + "statusResponse\n\\sv_hostname\\Cut", 0, "unchanged", "unchanged",
         "unchanged", {}, {}},
        {"ends right after the status line", OOB + "statusResponse\n", 0, "unchanged", "unchanged", "unchanged", {}, {}},
        {"no status line end", OOB + "statusResponse", 0, "unchanged", "unchanged", "unchanged", {}, {}},
        {"another reply", OOB + "infoResponse\n\\sv_hostname\\X\n", 0, "unchanged", "unchanged", "unchanged", {}, {}},
        {"empty datagram", "", 0, "unchanged", "unchanged", "unchanged", {}, {}},
        {"info string without its backslash loses its first character",
         OOB + "statusResponse\nsv_hostname\\Lost\n", 1, "unchanged", "unchanged", "0", {{"v_hostname", "Lost", ""}},
         {}},
        {"sv_hostname of 200 characters keeps 127",
         OOB + "statusResponse\n\\sv_hostname\\" + longName + "\\sv_maxclients\\123456789\n", 1,
         std::string(127, 'h'),
         "1234567", "0", {{"sv_hostname", longName, ""}, {"sv_maxclients", "123456789", ""}}, {}},
        {"players with colour codes and blanks",
         OOB + "statusResponse\n\\sv_hostname\\A\n12 50 \"^1Red ^7Baron\"\n-3 999 \"x\"\n", 1, "A", "unchanged", "2",
         {{"sv_hostname", "A", ""}},
         {{"50", "12", "\"^1Red ^7Baron\""}, {"999", "-3", "\"x\""}}},
        {"player lines with fewer than two blanks show empty fields",
         OOB + "statusResponse\n\\k\\v\n7 40\n9\n", 1, "unchanged", "unchanged", "2", {{"k", "v", ""}},
         {{"40", "7", ""}, {"", "9", ""}}},
        {"a blank line at the end names no player", OOB + "statusResponse\n\\k\\v\n1 2 \"a\"\n\n", 1, "unchanged",
         "unchanged", "1", {{"k", "v", ""}}, {{"2", "1", "\"a\""}}},
        {"key without value at the end", OOB + "statusResponse\n\\sv_maxclients\\4\\sv_hostname\n", 1, "unchanged", "4",
         "0", {{"sv_maxclients", "4", ""}, {"sv_hostname", "", ""}}, {}},
        {"key and one backslash at the end", OOB + "statusResponse\n\\sv_hostname\\\n", 1, "unchanged", "unchanged", "0",
         {{"sv_hostname", "", ""}}, {}},
        {"trailing zero bytes after the last line",
         OOB + "statusResponse\n\\k\\v\n1 2 \"a\"\n" + std::string("\0\0garbage\n3 4 \"b\"\n", 18), 1, "unchanged",
         "unchanged", "1", {{"k", "v", ""}}, {{"2", "1", "\"a\""}}},
    };
}

TEST(Quake3Reply, ParseCases) {
    for (const ParseCase& c : parseCases()) {
        SCOPED_TRACE(c.label);
        Reply reply(c.reply);
        RecordingSink sink;
        Q3Display display = displayOn();
        // Only the text goes in, without its size. The parser finds the end at the terminator
        // Reply adds, which is also why a zero byte inside the datagram ends the reply there.
        EXPECT_EQ(c.accepted, Q3_parseReply(reply.text, sink, display));
        EXPECT_EQ(c.accepted, sink.acceptedCalls);
        EXPECT_EQ(c.hostName, sink.hostName);
        EXPECT_EQ(c.maxPlayers, sink.maxPlayers);
        EXPECT_EQ(c.playerCount, sink.playerCount);
        ASSERT_EQ(c.rules.size(), sink.rules.size());
        for (size_t i = 0; i < c.rules.size(); i++) {
            EXPECT_EQ(c.rules[i].first, sink.rules[i].first) << i;
            EXPECT_EQ(c.rules[i].second, sink.rules[i].second) << i;
        }
        ASSERT_EQ(c.players.size(), sink.players.size());
        for (size_t i = 0; i < c.players.size(); i++) {
            EXPECT_EQ(c.players[i].first, sink.players[i].first) << i;
            EXPECT_EQ(c.players[i].second, sink.players[i].second) << i;
            EXPECT_EQ(c.players[i].third, sink.players[i].third) << i;
        }
        // No OSP keys: the menu item and the sort stay as they were.
        EXPECT_EQ(0, display.ospServer);
        EXPECT_EQ(1, display.sortColumn);
    }
}

// 14 characters plus the literal's terminator make 15 bytes, so memcmp also checks that the
// request's last byte is zero.
TEST(Quake3Reply, RequestIsFifteenBytes) {
    EXPECT_EQ(0, memcmp(Q3_STATUS_REQUEST, "\xff\xff\xff\xffgetstatus\n", 15));
    EXPECT_EQ(15u, sizeof Q3_STATUS_REQUEST);
}

// ---------------------------------------------------------------------------------------
// The OSP display

TEST(Quake3Osp, Gametype) {
    // An OSP server is one whose text holds "gamename\osp" or "gameversion\OSP " (lowercase osp,
    // or OSP followed by a blank). The answer is the one character after "g_gametype\" minus '0',
    // and -1 otherwise. So "34" gives 3, a character below '0' or a text ending there gives -1,
    // and one above '9' is kept: "x" gives 'x' - '0'.
    struct {
        const char* text;
        int expected;
    } cases[] = {
        {"statusResponse\n\\gamename\\osp\\g_gametype\\4", 4},
        {"statusResponse\n\\g_gametype\\1\\gameversion\\OSP v1.03a", 1},
        {"statusResponse\n\\g_gametype\\34\\gamename\\osp", 3},      // only the first digit
        {"statusResponse\n\\g_gametype\\4\\gamename\\baseq3", -1},     // no OSP server
        {"statusResponse\n\\g_gametype\\4\\gameversion\\OSPv1", -1},  // the blank is part of the mark
        {"statusResponse\n\\g_gametype\\4\\gamename\\OSP", -1},       // case matters
        {"statusResponse\n\\gamename\\osp", -1},                       // no game type
        {"statusResponse\n\\gamename\\osp\\g_gametype\\", -1},         // the text ends there
        {"statusResponse\n\\gamename\\osp\\g_gametype\\-1", -1},       // below the digit 0
        {"statusResponse\n\\gamename\\osp\\g_gametype\\x", 'x' - '0'},  // after the digits: kept
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, Q3_ospGametype(c.text)) << c.text;
}

TEST(Quake3Osp, IsListed) {
    struct {
        int lineNumber;
        const char* list;
        int listed;
        int count;
    } cases[] = {
        {2, "2 4", 1, 2},    {4, "2 4", 1, 2},    {3, "2 4", 0, 2},         {1, "  1   3  ", 1, 2},
        {0, "0 -2 x 5", 0, 1}, {5, "0 -2 x 5", 1, 1}, {1, "", 0, 0},           {7, "7x 8", 1, 2},
        {0, "1 2 3 ", 0, 3},
    };
    for (const auto& c : cases) {
        int count = -1;
        EXPECT_EQ(c.listed, Q3_isListed(c.lineNumber, c.list, &count)) << c.list;
        EXPECT_EQ(c.count, count) << c.list;
    }
    int untouched = -5;
    // A null list lists nothing and leaves count as it was; a null count pointer is allowed.
    EXPECT_EQ(0, Q3_isListed(1, NULL, &untouched));
    EXPECT_EQ(-5, untouched);
    EXPECT_EQ(1, Q3_isListed(3, "3", NULL));
}

TEST(Quake3Osp, IsListedReadsOnlyTheFirst127Characters) {
    // 63 entries of "1 " fill 126 characters, the 127th is "8"; "9" lies beyond.
    std::string list;
    for (int i = 0; i < 63; i++) list += "1 ";
    list += "8 9";
    int count = 0;
    EXPECT_EQ(1, Q3_isListed(8, list.c_str(), &count));
    // 64 counts the 63 ones and the 8; the cut keeps the 9 out of the count as well.
    EXPECT_EQ(64, count);
    EXPECT_EQ(0, Q3_isListed(9, list.c_str(), NULL));
}

TEST(Quake3Osp, SortWeights) {
    // In type 4, with red ahead 8 to 5, the leading team's header weighs 22000 and its players
    // 20000, the other team 17000 and 15000, and a line on no list 5000. A tie, or a blank score
    // read as 0, puts blue in front, and "10" beats "9" as a number.
    TeamInfo team = Q3_startTeamInfo(4);
    team.redList = "1 2";
    team.blueList = "3";
    team.redScore = "8";
    team.blueScore = "5";
    struct {
        int gametype;
        const char* redScore;
        const char* blueScore;
        int lineNumber;
        RowKind kind;
        int expected;
    } cases[] = {
        {4, "8", "5", 1, ROW_PLAYER, 20000},       {4, "8", "5", 3, ROW_PLAYER, 15000},
        {4, "8", "5", 0, ROW_RED_HEADER, 22000},   {4, "8", "5", 0, ROW_BLUE_HEADER, 17000},
        {4, "8", "5", 4, ROW_PLAYER, 5000},        {4, "5", "5", 1, ROW_PLAYER, 15000},
        {4, "5", "5", 3, ROW_PLAYER, 20000},       {4, "5", "5", 0, ROW_RED_HEADER, 17000},
        {4, "5", "5", 0, ROW_BLUE_HEADER, 22000},  {3, " ", "0", 0, ROW_BLUE_HEADER, 22000},
        {5, "10", "9", 0, ROW_RED_HEADER, 22000},  {2, "8", "5", 1, ROW_PLAYER, 0},
        {6, "8", "5", 1, ROW_PLAYER, 0},           {2, "8", "5", 0, ROW_SPECTATORS_HEADER, 7000},
        {-1, "8", "5", 0, ROW_PLAYERS_HEADER, 12000}, {0, "8", "5", 2, ROW_PLAYER, 10000},
        {1, "8", "5", 1, ROW_PLAYER, 5000},
    };
    for (const auto& c : cases) {
        TeamInfo t = team;
        t.gametype = c.gametype;
        t.redScore = c.redScore;
        t.blueScore = c.blueScore;
        t.activeList = "2";
        EXPECT_EQ(c.expected, Q3_sortWeight(t, c.lineNumber, c.kind))
            << "type " << c.gametype << " line " << c.lineNumber << " kind " << c.kind;
    }
}

TEST(Quake3Osp, PrefixName) {
    TeamInfo team = Q3_startTeamInfo(4);
    team.redList = "1";
    team.blueList = "2";
    team.activeList = "1 3";
    team.redScore = "8";
    team.blueScore = "5";
    struct {
        const char* score;
        int lineNumber;
        const char* expected;
    } cases[] = {
        {"12", 1, "\\20012R \"^1A^7b\""},  // red before active
        {"7", 2, "\\15007B \"^1A^7b\""},
        {"4", 3, "\\05004B \"^1A^7b\""},   // active only: blue marker, weight of the others
        {"-3", 4, "\\04997S \"^1A^7b\""},  // a negative score lowers the number
        {"x", 4, "\\05000S \"^1A^7b\""},
    };
    for (const auto& c : cases) {
        char out[128];
        Q3_prefixName(out, sizeof out, c.score, "\"^1A^7b\"", c.lineNumber, team);
        EXPECT_STREQ(c.expected, out);
    }
    // An 8-byte buffer keeps the seven prefix characters and the terminator, dropping the blank
    // and the name.
    char small[8];
    Q3_prefixName(small, sizeof small, "12", "\"long name\"", 1, team);
    EXPECT_STREQ("\\20012R", small);
    std::string longName(300, 'n');
    char full[128];
    // A 300-character name fills the 128-byte buffer to 127 characters.
    Q3_prefixName(full, sizeof full, "1", longName.c_str(), 1, team);
    EXPECT_EQ(127u, strlen(full));
}

// Parses one OSP reply with the display on and answers the rows sorted as the window
// sorts them after the reply.
struct OspResult {
    RecordingSink sink;
    // Each result starts with the display on, column 1 and order -1.
    Q3Display display = displayOn();
    std::vector<std::string> sorted;
};

// ASSERT_EQ in a void helper returns only from the helper, so after a rejected reply the test goes
// on with empty rows and fails its own checks.
void parseAndSort(const std::string& bytes, OspResult* result) {
    Reply reply(bytes);
    ASSERT_EQ(1, Q3_parseReply(reply.text, result->sink, result->display));
    result->sorted = thirdColumn(
        sortRows(result->sink.players, result->display.sortColumn, result->display.sortOrder));
}

// Puts both OSP marks before the case's info pairs, so every reply composed here comes from an OSP
// server.
std::string ospReply(const std::string& info, const std::string& lines) {
    return OOB + "statusResponse\n\\gamename\\osp\\gameversion\\OSP v1.03a" + info + "\n" + lines;
}

TEST(Quake3Osp, RedLeadsEightToFive) {
    OspResult r;
    parseAndSort(ospReply("\\g_gametype\\4\\Players_Red\\1 3 \\Players_Blue\\2 \\Score_Red\\8\\Score_Blue\\5",
                          "10 40 \"Red Ten\"\n7 30 \"Blue Seven\"\n3 20 \"Red Three\"\n0 90 \"Spec\"\n"),
                 &r);
    EXPECT_EQ(1, r.display.ospServer);
    // The parse moves the sort to column 2, the prefixed name cells.
    EXPECT_EQ(2, r.display.sortColumn);
    EXPECT_EQ((std::vector<std::string>{"\\22008D ^1<<Team RED>>", "\\20010R \"Red Ten\"", "\\20003R \"Red Three\"",
                                        "\\17005D ^4<<Team BLUE>>", "\\15007B \"Blue Seven\"",
                                        "\\07000D ^6<<Spectators>>", "\\05000S \"Spec\""}),
              r.sorted);
    // The team headers carry the team scores in the Score column and nothing as ping.
    for (const Row& row : r.sink.players) {
        if (row.third == "\\22008D ^1<<Team RED>>") {
            EXPECT_EQ("8", row.second);
        }
        if (row.third == "\\17005D ^4<<Team BLUE>>") {
            EXPECT_EQ("5", row.second);
        }
        // Index 6 holds the marker letter after the backslash and five digits.
        if (row.third[6] == 'D') {
            EXPECT_EQ("", row.first);
        }
    }
}

TEST(Quake3Osp, EqualScoresMakeBlueLead) {
    OspResult r;
    // 4 to 4 is a tie, so blue takes 22000 and 20000 and red drops to 17000 and 15000.
    parseAndSort(ospReply("\\g_gametype\\3\\Players_Red\\1\\Players_Blue\\2\\Score_Red\\4\\Score_Blue\\4",
                          "9 40 \"Red\"\n2 30 \"Blue\"\n"),
                 &r);
    EXPECT_EQ((std::vector<std::string>{"\\22004D ^4<<Team BLUE>>", "\\20002B \"Blue\"", "\\17004D ^1<<Team RED>>",
                                        "\\15009R \"Red\""}),
              r.sorted);
}

TEST(Quake3Osp, NegativeTeamScoreCountsAsZeroAndShowsBlank) {
    OspResult r;
    parseAndSort(ospReply("\\g_gametype\\4\\Players_Red\\1\\Players_Blue\\2\\Score_Red\\-3\\Score_Blue\\0",
                          "1 40 \"Red\"\n2 30 \"Blue\"\n"),
                 &r);
    // -3 counts as 0: a tie, so blue leads.
    EXPECT_EQ((std::vector<std::string>{"\\22000D ^4<<Team BLUE>>", "\\20002B \"Blue\"", "\\17000D ^1<<Team RED>>",
                                        "\\15001R \"Red\""}),
              r.sorted);
    // The red header's score cell is a single blank rather than -3.
    for (const Row& row : r.sink.players) {
        if (row.third == "\\17000D ^1<<Team RED>>") {
            EXPECT_EQ(" ", row.second);
        }
    }
    // The rules list still shows the value the server sent.
    bool found = false;
    for (const Row& rule : r.sink.rules) found = found || (rule.first == "Score_Red" && rule.second == "-3");
    EXPECT_TRUE(found);
}

TEST(Quake3Osp, FreeForAll) {
    OspResult r;
    parseAndSort(ospReply("\\g_gametype\\0\\Players_Active\\2 3",
                          "4 40 \"Watcher\"\n15 30 \"Top\"\n9 20 \"Second\"\n1 90 \"Late\"\n"),
                 &r);
    EXPECT_EQ((std::vector<std::string>{"\\12000D ^4<<Players>>", "\\10015B \"Top\"", "\\10009B \"Second\"",
                                        "\\07000D ^6<<Spectators>>", "\\05004S \"Watcher\"", "\\05001S \"Late\""}),
              r.sorted);
}

TEST(Quake3Osp, SpectatorScoring2000SortsAboveTheSpectatorsHeader) {
    OspResult r;
    // The spectator gets 5000 + 2000 = 7000, the same number as the Spectators header. With equal
    // numbers the higher text comes first, and S is above D.
    parseAndSort(ospReply("\\g_gametype\\1\\Players_Active\\1", "3 40 \"Active\"\n2000 30 \"Spec\"\n"), &r);
    EXPECT_EQ((std::vector<std::string>{"\\12000D ^4<<Players>>", "\\10003B \"Active\"", "\\07000S \"Spec\"",
                                        "\\07000D ^6<<Spectators>>"}),
              r.sorted);
}

TEST(Quake3Osp, SortNumberPast99999SortsAsANumber) {
    // 20000 + 100000 = 120000, in ten digits offset by 2^31, sorts above 22009 and 20003.
    OspResult r;
    // Red leads 9 to 1, so Small is 20000 + 3 and the red header 22000 + 9. Big's 120000 needs
    // more than five digits, so it is written in ten.
    parseAndSort(ospReply("\\g_gametype\\4\\Players_Red\\1 2\\Score_Red\\9\\Score_Blue\\1",
                          "100000 40 \"Big\"\n3 30 \"Small\"\n"),
                 &r);
    EXPECT_EQ((std::vector<std::string>{"\\2147603648R \"Big\"", "\\22009D ^1<<Team RED>>", "\\20003R \"Small\""}),
              r.sorted);
}

// What the walk paints over one cell: its dots and its characters.
struct PaintedCell : Q3CellCanvas {
    std::vector<uint32_t> dots;
    std::string text;
    void setTextColour(uint32_t) override {}
    void drawDot(uint32_t colour, int, int, int, int) override { dots.push_back(colour); }
    int drawCharacter(int, int, uint32_t character) override {
        text += (char)character;
        calls++;
        return 8;
    }
    int calls = 0;
};

TEST(Quake3Osp, EveryScoreSortsByItsNumberAndPaintsItsMarker) {
    // The rows in the order the window sorts them, as the walk paints each: a row's
    // number is its group's weight plus its score, so a score past the group's span moves
    // the row past other groups, as for a spectator scoring 2000.
    const uint32_t RED = QUAKE_COLOURS[1], BLUE = QUAKE_COLOURS[4], PURPLE = QUAKE_COLOURS[6];
    struct Painted {
        std::string text;
        std::vector<uint32_t> dots;
    };
    // Painted text starts with the blank after the marker or after D, and header rows paint no
    // dot. In type 2 players weigh only their score, so max, big and n99999 rise above the
    // Spectators header's 7000, and min sorts last. In the team case red's 99999999999 counts the
    // same as blue's 2147483647.
    const struct {
        const char* label;
        std::string info;
        std::string lines;
        std::vector<Painted> rows;
    } cases[] = {
        {"game type 2: the score alone", "\\g_gametype\\2",
         "-5 1 \"m5\"\n3 1 \"p3\"\n0 1 \"z0\"\n99999 1 \"n99999\"\n120000 1 \"big\"\n-2147483648 1 \"min\"\n"
         "2147483647 1 \"max\"\n",
         {{" max", {PURPLE}}, {" big", {PURPLE}}, {" n99999", {PURPLE}}, {" <<Spectators>>", {}},
          {" p3", {PURPLE}}, {" z0", {PURPLE}}, {" m5", {PURPLE}}, {" min", {PURPLE}}}},
        {"team game, red leads 9 to 1",
         "\\g_gametype\\4\\Players_Red\\1 2 3\\Players_Blue\\4 5\\Score_Red\\9\\Score_Blue\\1",
         "-5 1 \"r5\"\n120000 1 \"rbig\"\n-2147483648 1 \"rmin\"\n3 1 \"b3\"\n2147483647 1 \"bmax\"\n0 1 \"s0\"\n"
         "99999 1 \"s99999\"\n",
         {{" bmax", {BLUE}}, {" rbig", {RED}}, {" s99999", {PURPLE}}, {" <<Team RED>>", {}}, {" r5", {RED}},
          {" <<Team BLUE>>", {}}, {" b3", {BLUE}}, {" <<Spectators>>", {}}, {" s0", {PURPLE}},
          {" rmin", {RED}}}},
        {"free for all, negative scores", "\\g_gametype\\0\\Players_Active\\1 2",
         "-5 1 \"a5\"\n0 1 \"a0\"\n-1 1 \"s1\"\n3 1 \"s3\"\n",
         {{" <<Players>>", {}}, {" a0", {BLUE}}, {" a5", {BLUE}}, {" <<Spectators>>", {}}, {" s3", {PURPLE}},
          {" s1", {PURPLE}}}},
        {"team scores past 32 bits: a tie, blue leads",
         "\\g_gametype\\3\\Players_Red\\1\\Players_Blue\\2\\Score_Red\\99999999999\\Score_Blue\\2147483647",
         "5 1 \"r\"\n2147483647 1 \"b\"\n",
         {{" <<Team BLUE>>", {}}, {" b", {BLUE}}, {" <<Team RED>>", {}}, {" r", {RED}}}},
    };
    for (const auto& c : cases) {
        OspResult r;
        parseAndSort(ospReply(c.info, c.lines), &r);
        ASSERT_EQ(c.rows.size(), r.sorted.size()) << c.label;
        for (size_t i = 0; i < c.rows.size(); i++) {
            PaintedCell cell;
            // Height 16, as in the window; each sorted third cell is walked on its own.
            Q3_walkPlayerCell(r.sorted[i].c_str(), 0, 0, 16, cell);
            EXPECT_EQ(c.rows[i].text, cell.text) << c.label << ", row " << i << ": " << r.sorted[i];
            EXPECT_EQ(c.rows[i].dots, cell.dots) << c.label << ", row " << i << ": " << r.sorted[i];
        }
    }
}

TEST(Quake3Osp, WithoutTeamListsEveryoneIsASpectator) {
    // No line is listed, so a free-for-all and a team game both show only the Spectators header,
    // with no Players or team header.
    for (const char* type : {"0", "4"}) {
        OspResult r;
        parseAndSort(ospReply(std::string("\\g_gametype\\") + type, "5 40 \"a\"\n6 30 \"b\"\n"), &r);
        EXPECT_EQ((std::vector<std::string>{"\\07000D ^6<<Spectators>>", "\\05006S \"b\"", "\\05005S \"a\""}),
                  r.sorted)
            << type;
    }
}

TEST(Quake3Osp, GameTypeTwoWeighsOnlyTheScore) {
    OspResult r;
    parseAndSort(ospReply("\\g_gametype\\2\\Players_Red\\1", "30 40 \"a\"\n12 30 \"b\"\n"), &r);
    // Line 1 is red, so one spectator; type 2 has no team headers.
    EXPECT_EQ((std::vector<std::string>{"\\07000D ^6<<Spectators>>", "\\00030R \"a\"", "\\00012S \"b\""}), r.sorted);
}

TEST(Quake3Osp, LineInTwoListsIsCountedTwice) {
    OspResult r;
    parseAndSort(ospReply("\\g_gametype\\0\\Players_Red\\1\\Players_Active\\1", "1 40 \"a\"\n2 30 \"b\"\n"), &r);
    // Two entries for two lines: no spectators header although "b" is a spectator.
    EXPECT_EQ((std::vector<std::string>{"\\12000D ^4<<Players>>", "\\10001R \"a\"", "\\05002S \"b\""}), r.sorted);
}

TEST(Quake3Osp, DisplayOffKeepsQuotedNamesAndTheSort) {
    Reply reply(ospReply("\\g_gametype\\4\\Players_Red\\1\\Score_Red\\8", "10 40 \"^1A\"\n"));
    RecordingSink sink;
    Q3Display display = displayOff();
    ASSERT_EQ(1, Q3_parseReply(reply.text, sink, display));
    EXPECT_EQ(1, display.ospServer);  // the item is enabled, so the user can turn the display on
    EXPECT_EQ(1, display.sortColumn);
    ASSERT_EQ(1u, sink.players.size());
    // With the display off the name reaches the sink quoted and unprefixed.
    EXPECT_EQ("\"^1A\"", sink.players[0].third);
}

TEST(Quake3Osp, SortSwitchOnlyFromScoreDescending) {
    struct {
        int column, order, expected;
    } cases[] = {{1, -1, 2}, {1, 1, 1}, {0, -1, 0}, {2, 1, 2}};
    for (const auto& c : cases) {
        // A fresh Reply, sink and display for each case, since the parse changes display.
        Reply reply(ospReply("\\g_gametype\\0", "1 2 \"a\"\n"));
        RecordingSink sink;
        Q3Display display{1, c.column, c.order, 0};
        ASSERT_EQ(1, Q3_parseReply(reply.text, sink, display));
        EXPECT_EQ(c.expected, display.sortColumn) << c.column << " " << c.order;
    }
}

TEST(Quake3Osp, PlainServerLeavesTheItemGrayed) {
    // Team lists without an OSP mark change nothing: the name stays quoted and unprefixed and the
    // sort stays on the score.
    Reply reply(OOB + "statusResponse\n\\gamename\\baseq3\\g_gametype\\4\\Players_Red\\1\n10 40 \"a\"\n");
    RecordingSink sink;
    Q3Display display = displayOn();
    ASSERT_EQ(1, Q3_parseReply(reply.text, sink, display));
    EXPECT_EQ(0, display.ospServer);
    EXPECT_EQ(1, display.sortColumn);
    ASSERT_EQ(1u, sink.players.size());
    EXPECT_EQ("\"a\"", sink.players[0].third);
}

// ---------------------------------------------------------------------------------------
// Comparison

TEST(Quake3Compare, SortableName) {
    // Rewrites the buffer in place to its letters and digits: quotes, blanks, punctuation and
    // bytes above 127 go, and a caret with a digit drops both. In "^^12x" the first caret goes
    // alone, then "^1" goes, leaving "2x". Case is kept.
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"\"^1Zed\"", "Zed"},
        {"\"a b-c_d\"", "abcd"},
        {"^^12x", "2x"},  // a caret before a colour code is dropped, the code with its digit
        {"^x^", "x"},
        {"\"\xe9t\xe9\"", "t"},
        {"\\20012R \"^1A^7b\"", "20012RAb"},
        {"", ""},
    };
    for (const auto& c : cases) {
        char buffer[128];
        snprintf(buffer, sizeof buffer, "%s", c.in);
        EXPECT_STREQ(c.out, Q3_sortableName(buffer)) << c.in;
    }
    // 256 quotes come back unchanged while 255 are all removed.
    std::string huge(256, '"');
    EXPECT_EQ(huge, Q3_sortableName(&huge[0]));
    std::string justBelow(255, '"');
    EXPECT_STREQ("", Q3_sortableName(&justBelow[0]));
}

// Columns 0 and 1 compare as numbers in the given order, and an empty cell goes after any number
// in both orders; 2147483647 sorts after -2147483648. Column 2 compares sortable names without
// regard to case, the shorter first when ascending, but prefixed cells put the higher one first in
// either order. Any column past 2 gives 0.
TEST(Quake3Compare, Cells) {
    struct {
        const char* a;
        const char* b;
        int column, order;
        int expectedSign;
    } cases[] = {
        {"25", "3", 1, -1, -1},     // numbers, not texts
        {"25", "3", 1, 1, 1},       {"-3", "2", 0, 1, -1},         {"7", "7", 0, 1, 0},
        {"", "3", 1, -1, 1},        {"", "3", 1, 1, 1},            {"3", "", 1, 1, -1},
        {"", "", 2, 1, 0},          {"\"^1Zed\"", "\"abe\"", 2, 1, 1},  {"\"ABE\"", "\"abe\"", 2, 1, 0},
        {"\"ab\"", "\"abc\"", 2, 1, -1},  {"\"ab\"", "\"abc\"", 2, -1, 1},
        {"\\20003R \"a\"", "\\20010R \"b\"", 2, 1, 1},   // prefixed: highest first in either order
        {"\\20003R \"a\"", "\\20010R \"b\"", 2, -1, 1},  {"\\07000S \"z\"", "\\07000D x", 2, 1, -1},
        {"2147483647", "-2147483648", 1, 1, 1},  {"a", "b", 3, 1, 0},
    };
    for (const auto& c : cases) {
        char a[128], b[128];
        snprintf(a, sizeof a, "%s", c.a);
        snprintf(b, sizeof b, "%s", c.b);
        int result = Q3_compareCells(a, b, c.column, c.order);
        // Only the sign of the result is checked.
        EXPECT_EQ(c.expectedSign, (result > 0) - (result < 0)) << c.a << " / " << c.b << " column " << c.column;
    }
}

TEST(Quake3Compare, ScoreDescendingPutsEmptyLast) {
    std::vector<Row> rows = {{"", "3", "a"}, {"", "", "h"}, {"", "25", "b"}, {"", "-1", "c"}};
    EXPECT_EQ((std::vector<std::string>{"b", "a", "c", "h"}), thirdColumn(sortRows(rows, 1, -1)));
}

// ---------------------------------------------------------------------------------------
// The walk over a Player cell

class RecordingCanvas : public Q3CellCanvas {
public:
    // Logs each call as text: colours as six hex digits, dots with their rectangle, characters
    // with their position. Each character advances 10, so positions show where the walk puts the
    // next one.
    std::vector<std::string> calls;
    void setTextColour(uint32_t colour) override { calls.push_back("colour " + hex(colour)); }
    void drawDot(uint32_t colour, int left, int top, int right, int bottom) override {
        char text[96];
        snprintf(text, sizeof text, "dot %s %d,%d-%d,%d", hex(colour).c_str(), left, top, right, bottom);
        calls.push_back(text);
    }
    int drawCharacter(int x, int y, uint32_t character) override {
        char text[32];
        snprintf(text, sizeof text, "char %c %d,%d", (int)character, x, y);
        calls.push_back(text);
        return 10;
    }

private:
    static std::string hex(uint32_t colour) {
        char text[16];
        snprintf(text, sizeof text, "%06X", (unsigned)colour);
        return text;
    }
};

TEST(Quake3Cell, ColouredNameWithoutPrefix) {
    RecordingCanvas canvas;
    Q3_walkPlayerCell("\"^1A^7b\"", 4, 20, 36, canvas);
    // The walk first sets 000000; the quotes are not painted, and ^1 and ^7 switch colours before
    // A and before b, which lands 10 to the right.
    EXPECT_EQ((std::vector<std::string>{"colour 000000", "colour 0000FF", "char A 4,20", "colour A0A0A0",
                                        "char b 14,20"}),
              canvas.calls);
}

TEST(Quake3Cell, PrefixedRedPlayerDrawsADot) {
    // Height 16: dot diameter 8, offset 4; text indented by 8 + 3.
    RecordingCanvas canvas;
    Q3_walkPlayerCell("\\20012R \"^1A^7b\"", 4, 20, 36, canvas);
    // The dot spans 4 to 12 across and 20 + 4 = 24 to 32 down. The blank after the marker is drawn
    // at 4 + 8 + 3 = 15, and ^1 colours only the name after it.
    EXPECT_EQ((std::vector<std::string>{"colour 000000", "dot 0000FF 4,24-12,32", "char   15,20", "colour 0000FF",
                                        "char A 25,20", "colour A0A0A0", "char b 35,20"}),
              canvas.calls);
}

TEST(Quake3Cell, MarkersAndTheirDots) {
    struct {
        const char* text;
        std::vector<std::string> calls;
    } cases[] = {
        {"\\15007B x", {"colour 000000", "dot E60000 0,4-7,11", "char   10,0", "char x 20,0"}},
        {"\\05000S x", {"colour 000000", "dot A000A0 0,4-7,11", "char   10,0", "char x 20,0"}},
        {"\\07000D ^6<<S", {"colour 000000", "char   0,0", "colour A000A0", "char < 10,0", "char < 20,0",
                            "char S 30,0"}},
        // Ten digits, for a number past 99999 or below 0: the marker follows them.
        {"\\2147603648R x", {"colour 000000", "dot 0000FF 0,4-7,11", "char   10,0", "char x 20,0"}},
        {"\\2147483643S x", {"colour 000000", "dot A000A0 0,4-7,11", "char   10,0", "char x 20,0"}},
        // Six to nine digits make no key of ten: the sixth character takes the marker's place.
        {"\\120000R x", {"colour 000000", "char R 10,0", "char   20,0", "char x 30,0"}},
        // A caret without a digit is painted.
        {"^x^", {"colour 000000", "char ^ 0,0", "char x 10,0", "char ^ 20,0"}},
        // A backslash inside a name reads the sixth character after it as a marker.
        {"a\\bcdefRg", {"colour 000000", "char a 0,0", "dot 0000FF 10,4-17,11", "char g 20,0"}},
    };
    // Height 15 gives a dot 7 wide, 4 to 11 down, and text from 7 + 3 = 10. D rows paint no dot,
    // only the blank, and the header's colour code then colours its text.
    for (const auto& c : cases) {
        RecordingCanvas canvas;
        Q3_walkPlayerCell(c.text, 0, 0, 15, canvas);
        EXPECT_EQ(c.calls, canvas.calls) << c.text;
    }
}

TEST(Quake3Cell, BackslashNearTheEndStopsTheWalk) {
    const std::string text = "ab\\20012R \"^1A\"";
    // Every prefix of the cell, each in a block of exactly its size.
    for (size_t n = 0; n <= text.size(); n++) {
        Reply cell(text.substr(0, n));
        RecordingCanvas canvas;
        Q3_walkPlayerCell(cell.text, 0, 0, 16, canvas);
        bool dot = false;
        for (const std::string& call : canvas.calls) dot = dot || call.compare(0, 3, "dot") == 0;
        // Nine characters reach the R: a, b, the backslash, five digits and the marker. Any
        // shorter cut paints no dot, and with an exact block a read past the cut would leave it.
        EXPECT_EQ(n >= 9, dot) << n;
    }
}

// The walk reads the cell by the panel's rule, decided for the whole cell: each character
// once, as its code point; the shown text is UTF-8, cut only between characters.
TEST(Quake3Cell, TheWalkPaintsCharactersOfEitherCoding) {
    struct {
        const char* cell;
        size_t size;
        const char* shown;
    } cases[] = {
        {"^1\xD0\x94\xD0\xB8^7\xD0\xBC\xD0\xB0", 64, "\xD0\x94\xD0\xB8\xD0\xBC\xD0\xB0"},  // Дима in UTF-8
        {"\"^1Zo\xEB\"", 64, "Zo\xC3\xAB"},                                        // Zoë in Windows-1252
        {"\\20012R \"\xE5\xB0\x8F\xE6\x98\x8E\"", 64, "\xE5\xB0\x8F\xE6\x98\x8E"},  // 小明 after a marker
        {"\xE5\xB0\x8F\xE6\x98\x8E", 6, "\xE5\xB0\x8F"},                        // 小 fits, 明 does not
        {"\xE5\xB0\x8F", 3, ""},
    };
    // A cell of valid UTF-8 is read as UTF-8; otherwise each byte is read as a Windows-1252
    // character and written out as UTF-8, so 0xEB becomes C3 AB. In 6 bytes one three-byte
    // character and the terminator fit; in 3 none does.
    for (const auto& c : cases) {
        char shown[64];
        Q3_shownPlayerText(c.cell, shown, c.size);
        EXPECT_STREQ(c.shown, shown) << c.cell;
    }
    PaintedCell painted;
    // One two-byte and one four-byte character make two drawCharacter calls, not six.
    Q3_walkPlayerCell("^1\xD0\x94\xF0\x9F\x98\x80", 0, 0, 16, painted);
    EXPECT_EQ(2, painted.calls) << "two characters, each painted once";
}

TEST(Quake3Cell, ShownTextIsWhatTheWalkPaints) {
    struct {
        const char* cell;
        size_t size;
        const char* shown;
    } cases[] = {
        {"\"^1Vex^7ter\"", 64, "Vexter"},
        {"\\20012R \"^1A^7b\"", 64, "Ab"},          // the marker is a dot, the blank after it left out
        {"\\07000D ^6<<S", 64, "<<S"},             // a group header row
        {"\\2147603648B x", 64, "x"},
        {"^x^", 64, "^x^"},                          // a caret without a digit is painted
        {"ab\\2001", 64, "ab"},                      // a prefix cut short ends the walk
        {"\"^1Vex^7ter\"", 4, "Vex"},                // bounded by the buffer
        {"\"^1Vex^7ter\"", 1, ""},
        {"", 64, ""},
    };
    // Filled with X first, so the byte at index size shows whether anything was written past the
    // bound. Size 4 keeps three characters and size 1 only the terminator.
    for (const auto& c : cases) {
        char shown[64];
        memset(shown, 'X', sizeof shown);
        Q3_shownPlayerText(c.cell, shown, c.size);
        EXPECT_STREQ(c.shown, shown) << c.cell << " in " << c.size;
        if (c.size < sizeof shown) EXPECT_EQ('X', shown[c.size]) << "written past the buffer: " << c.cell;
    }
}

// ---------------------------------------------------------------------------------------
// Replies composed in the format real servers of the engine send

TEST(Quake3Captures, OspCaptureTheFlag) {
    OspResult r;
    parseAndSort(readCapture("osp_ctf.bin"), &r);
    EXPECT_EQ("^1Red ^7vs ^4Blue^7 CTF", r.sink.hostName);
    EXPECT_EQ("16", r.sink.maxPlayers);
    EXPECT_EQ("4", r.sink.playerCount);
    EXPECT_EQ(31u, r.sink.rules.size());
    EXPECT_EQ("Players_Blue", r.sink.rules.front().first);
    // Rules come in the order of the info string, and values keep their trailing blank as sent.
    EXPECT_EQ("3 ", r.sink.rules.front().second);
    EXPECT_EQ(".Location", r.sink.rules.back().first);
    EXPECT_EQ(1, r.display.ospServer);
    // The capture carries an OSP mark, so the sort moves to column 2, as it does for composed
    // replies.
    EXPECT_EQ(2, r.display.sortColumn);
    EXPECT_EQ((std::vector<std::string>{"\\22008D ^1<<Team RED>>", "\\20010R \"^1Anarki\"",
                                        "\\20003R \"Major ^3Payne\"", "\\17005D ^4<<Team BLUE>>",
                                        "\\15007B \"^4Blue ^7Razor\"", "\\07000D ^6<<Spectators>>",
                                        "\\05000S \"Watcher\""}),
              r.sorted);
}

TEST(Quake3Captures, OspTourney) {
    OspResult r;
    parseAndSort(readCapture("osp_tourney.bin"), &r);
    EXPECT_EQ("4", r.sink.playerCount);
    EXPECT_EQ((std::vector<std::string>{"\\12000D ^4<<Players>>", "\\10014B \"^2Hunter\"", "\\10009B \"^5Klesk\"",
                                        "\\07000D ^6<<Spectators>>", "\\05000S \"Spec ^1Two\"",
                                        "\\05000S \"Spec One\""}),
              r.sorted);
}

TEST(Quake3Captures, PlainServerSortsByScore) {
    RecordingSink sink;
    Q3Display display = displayOn();
    std::string bytes = readCapture("baseq3_ffa.bin");
    Reply reply(bytes);
    ASSERT_EQ(1, Q3_parseReply(reply.text, sink, display));
    EXPECT_EQ(0, display.ospServer);
    EXPECT_EQ(1, display.sortColumn);
    EXPECT_EQ("^3Rail^7Arena ^1[FFA]", sink.hostName);
    EXPECT_EQ("12", sink.maxPlayers);
    EXPECT_EQ("5", sink.playerCount);
    EXPECT_EQ(22u, sink.rules.size());
    EXPECT_EQ((std::vector<std::string>{"\"Sarge\"", "\"zed\"", "\"[FS] ^3Doom Guy\"", "\"^1Ana^7rki\"",
                                        "\"Bad ^xCaret\""}),
              thirdColumn(sortRows(sink.players, 1, -1)));
    // Column 2 ascending compares sortable names: colour codes, brackets, carets and quotes are
    // dropped, and case does not matter, giving Anarki, BadxCaret, FSDoomGuy, Sarge, zed.
    EXPECT_EQ((std::vector<std::string>{"\"^1Ana^7rki\"", "\"Bad ^xCaret\"", "\"[FS] ^3Doom Guy\"", "\"Sarge\"",
                                        "\"zed\""}),
              thirdColumn(sortRows(sink.players, 2, 1)));
}

// The status reply of a real server (openarena-server, 24 bots), 1,944 bytes in one datagram.
TEST(Quake3Captures, FullOpenArenaServer) {
    RecordingSink sink;
    Q3Display display = displayOn();
    std::string bytes = readCapture("openarena_full.bin");
    ASSERT_GT(bytes.size(), 1800u);
    Reply reply(bytes);
    ASSERT_EQ(1, Q3_parseReply(reply.text, sink, display));
    EXPECT_EQ("^1Frag^2scope ^3OpenArena ^7Full House", sink.hostName);
    EXPECT_EQ("24", sink.maxPlayers);
    EXPECT_EQ("24", sink.playerCount);
    ASSERT_EQ(24u, sink.players.size());
    std::vector<std::string> names = thirdColumn(sink.players);
    for (int i = 0; i < 24; i++) {
        char number[8];
        snprintf(number, sizeof number, "%02d", i);
        // Each name must hold "Name NN ^" and be quoted, and each number must appear exactly once.
        std::string expected = std::string("Name ") + number + " ^";
        EXPECT_EQ(1, std::count_if(names.begin(), names.end(), [&](const std::string& name) {
                      return name.find(expected) != std::string::npos && name.front() == '"' && name.back() == '"';
                  })) << number;
    }
    // The info string is the second line, so it ends at the second newline. Each key and each
    // value follows one backslash, so half the backslashes is the number of rules.
    size_t infoEnd = bytes.find('\n', bytes.find('\n') + 1);
    size_t backslashes = std::count(bytes.begin(), bytes.begin() + infoEnd, '\\');
    EXPECT_EQ(backslashes / 2, sink.rules.size()) << "a row for every pair of the info string";
}

TEST(Quake3Captures, EmptyServerWithItsTerminator) {
    RecordingSink sink;
    Q3Display display = displayOn();
    std::string bytes = readCapture("empty_with_terminator.bin");
    // The capture ends in a zero byte of its own; Reply adds another after it.
    ASSERT_EQ('\0', bytes.back());
    Reply reply(bytes);
    ASSERT_EQ(1, Q3_parseReply(reply.text, sink, display));
    EXPECT_EQ("Empty Room", sink.hostName);
    EXPECT_EQ("0", sink.playerCount);
    EXPECT_TRUE(sink.players.empty());
    EXPECT_EQ(5u, sink.rules.size());
}

TEST(Quake3Captures, EveryTruncationStaysInsideTheBytesReceived) {
    for (const char* name :
         {"osp_ctf.bin", "osp_tourney.bin", "baseq3_ffa.bin", "empty_with_terminator.bin", "openarena_full.bin"}) {
        std::string bytes = readCapture(name);
        ASSERT_FALSE(bytes.empty()) << name;
        RecordingSink whole;
        Q3Display wholeDisplay = displayOn();
        {
            // The scoped block frees the whole reply before the cuts begin.
            Reply reply(bytes);
            ASSERT_EQ(1, Q3_parseReply(reply.text, whole, wholeDisplay)) << name;
        }
        // Every prefix of the capture, from empty to whole, each in a block of exactly n + 1
        // bytes.
        for (size_t n = 0; n <= bytes.size(); n++) {
            Reply reply(bytes.substr(0, n));
            RecordingSink sink;
            Q3Display display = displayOn();
            // A cut reply may still be accepted once its info string's newline is in, so rows can
            // be fewer than the whole reply gives but never more.
            int accepted = Q3_parseReply(reply.text, sink, display);
            // A cut reply never shows more than the whole one did.
            EXPECT_LE(sink.players.size(), whole.players.size()) << name << " at " << n;
            EXPECT_LE(sink.rules.size(), whole.rules.size()) << name << " at " << n;
            if (!accepted) {
                EXPECT_TRUE(sink.players.empty() && sink.rules.empty()) << name << " at " << n;
            }
            // Every painted cell of the cut reply stays inside its text as well.
            for (const Row& row : sink.players) {
                // Each third cell gets its own exact block, so walking a name cut inside a prefix
                // or a colour code stays within its bytes.
                Reply cell(row.third);
                RecordingCanvas canvas;
                Q3_walkPlayerCell(cell.text, 0, 0, 16, canvas);
            }
        }
    }
}

}  // namespace
