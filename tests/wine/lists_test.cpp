// The two report-view lists after a Kingpin reply: their places, columns and widths,
// the sort orders with header clicks, and the custom drawing of the Player column.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "tests/wine/window_support.h"

using fstest::PluginHost;
using fswin::KingpinPanel;
using fswin::answer;

namespace {

// One list column's cell texts, top row first.
typedef std::vector<std::string> Column;

// Reads every row through fstest::listRows and keeps cell `index` of each; row[index] is
// unchecked, so every row must have more than `index` cells.
Column column(HWND list, int index) {
    Column cells;
    for (const auto& row : fstest::listRows(list)) cells.push_back(row[index]);
    return cells;
}

// The Player column without the double quotes the server sends around each name.
Column names(HWND list) {
    Column cells;
    for (std::string cell : column(list, 2)) {
        // Strips the quotes only when both ends hold one: "\"Ace\"" becomes "Ace", while a lone
        // "\"" (size 1) or an unquoted cell is kept as it is.
        if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') cell = cell.substr(1, cell.size() - 2);
        cells.push_back(cell);
    }
    return cells;
}

// LVM_GETCOLUMNWIDTH answers the column's width in pixels.
int columnWidth(HWND list, int index) { return (int)SendMessageA(list, LVM_GETCOLUMNWIDTH, index, 0); }

std::string columnTitle(HWND list, int index) {
    // The buffer starts empty, so a failed LVM_GETCOLUMNA returns ""; titles longer than 63
    // characters come back cut.
    char text[64] = "";
    LVCOLUMNA info;
    memset(&info, 0, sizeof info);
    info.mask = LVCF_TEXT;
    info.pszText = text;
    info.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETCOLUMNA, index, (LPARAM)&info);
    return text;
}

// A click on a column header as the mouse gives it: the header tells the list view,
// which tells the plug-in window.
void clickHeader(HWND list, int index) {
    // The header is a separate child window; HDM_GETITEMRECT gives the item's rectangle in the
    // header's own client coordinates, which its mouse messages expect.
    HWND header = (HWND)SendMessageA(list, LVM_GETHEADER, 0, 0);
    RECT item;
    SendMessageA(header, HDM_GETITEMRECT, index, (LPARAM)&item);
    // The centre of the header item, e.g. an item spanning x 0 to 40 and y 0 to 20 is clicked at
    // (20, 10).
    LPARAM point = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    // A press followed by a release at the same point is what the header turns into a click;
    // pumpFor then lets the resulting notifications be handled before the caller checks the sort
    // state.
    SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, point);
    SendMessageA(header, WM_LBUTTONUP, 0, point);
    fstest::pumpFor(50);
}

// The places the two lists take in a 500 by 200 panel.
TEST(Lists, PlacesFor500By200) {
    PluginHost host;
    KingpinPanel panel(host, answer(fswin::goodReply()), 0, 500, 200);
    ASSERT_TRUE(panel.waitForShown());
    PluginInstance* r = panel.record();
    const struct {
        HWND list;
        int id, x, y, width, height;
    } expected[] = {{r->playersList, IDC_PLAYERSLIST, 59, 19, 200, 179}, {r->rulesList, IDC_RULESLIST, 262, 19, 235, 179}};
    for (const auto& e : expected) {
        RECT place = fswin::childRect(e.list);
        EXPECT_EQ(e.id, GetDlgCtrlID(e.list));
        EXPECT_EQ(e.x, place.left) << e.id;
        EXPECT_EQ(e.y, place.top) << e.id;
        EXPECT_EQ(e.width, place.right - place.left) << e.id;
        EXPECT_EQ(e.height, place.bottom - place.top) << e.id;
        // LVS_TYPEMASK isolates the view bits, so the check holds whatever other style bits are
        // set.
        EXPECT_EQ(LVS_REPORT, GetWindowLongA(e.list, GWL_STYLE) & LVS_TYPEMASK);
    }
}

TEST(Lists, ColumnsCarryTheTitlesAndFitTheWidth) {
    PluginHost host;
    KingpinPanel panel(host, answer(fswin::goodReply()));
    ASSERT_TRUE(panel.waitForShown());
    HWND players = panel.record()->playersList;
    HWND rules = panel.record()->rulesList;
    EXPECT_EQ("Ping", columnTitle(players, 0));
    EXPECT_EQ("Score", columnTitle(players, 1));
    EXPECT_EQ("Player", columnTitle(players, 2));
    EXPECT_EQ("Name", columnTitle(rules, 0));
    EXPECT_EQ("Value", columnTitle(rules, 1));

    // The width of one letter is the padding unit the column widths are checked against.
    int letter = (int)SendMessageA(players, LVM_GETSTRINGWIDTHA, 0, (LPARAM) "A");
    ASSERT_GT(letter, 0);
    // Ping is as wide as its title plus two letters; Score below follows the same rule.
    EXPECT_EQ((int)SendMessageA(players, LVM_GETSTRINGWIDTHA, 0, (LPARAM) "Ping") + 2 * letter, columnWidth(players, 0));
    EXPECT_EQ((int)SendMessageA(players, LVM_GETSTRINGWIDTHA, 0, (LPARAM) "Score") + 2 * letter,
              columnWidth(players, 1));
    // Three rows fit on a page: the last column takes the rest of the width.
    EXPECT_EQ(200, columnWidth(players, 0) + columnWidth(players, 1) + columnWidth(players, 2));
    // The two rules columns likewise fill the whole 235-pixel list.
    EXPECT_EQ(235, columnWidth(rules, 0) + columnWidth(rules, 1));
}

TEST(Lists, MoreRowsThanAPageLeaveRoomForTheScrollBar) {
    std::vector<std::string> lines;
    // Forty lines of ping, score and quoted name, e.g. i = 3 gives "3 50 \"player3\"".
    for (int i = 0; i < 40; i++) lines.push_back(std::to_string(i) + " 50 \"player" + std::to_string(i) + "\"");
    std::string info = fswin::INFO;
    // Thirty more rules of the form \ruleN\v, so neither list fits on one page.
    for (int i = 0; i < 30; i++) info += "\\rule" + std::to_string(i) + "\\v";
    PluginHost host;
    KingpinPanel panel(host, answer(fstest::kingpinReply(info, lines)));
    ASSERT_TRUE(panel.waitForShown());
    HWND players = panel.record()->playersList;
    HWND rules = panel.record()->rulesList;
    // With a vertical scroll bar showing, the columns share the list's width minus the bar's.
    int bar = GetSystemMetrics(SM_CXVSCROLL);
    EXPECT_EQ(200 - bar, columnWidth(players, 0) + columnWidth(players, 1) + columnWidth(players, 2));
    EXPECT_EQ(235 - bar, columnWidth(rules, 0) + columnWidth(rules, 1));
    // All forty rows are inserted, not only one page's worth.
    EXPECT_EQ(40, (int)SendMessageA(players, LVM_GETITEMCOUNT, 0, 0));
}

TEST(Lists, SortedByScoreAndNameThenByHeaderClicks) {
    PluginHost host;
    KingpinPanel panel(host, answer(fswin::goodReply()));
    ASSERT_TRUE(panel.waitForShown());
    PluginInstance* r = panel.record();

    typedef std::vector<Column> Rows;
    // Ping sorts as a number: after the second click below it reads 120, 75, 40, where text order
    // would give 75, 40, 120.
    EXPECT_EQ((Rows{{"40", "25", "\"Ace\""}, {"75", "12", "\"Dragon\""}, {"120", "3", "\"the kid\""}}),
              fstest::listRows(r->playersList))
        << "score, highest first";
    EXPECT_EQ((Rows{{"hostname", "Bar Room"}, {"mapname", "kpdm1"}, {"maxclients", "16"}}),
              fstest::listRows(r->rulesList));

    // Order -1 is descending and +1 ascending: the first sort, score highest first, is -1, so a
    // click on that same Score column gives +1.
    const struct {
        int click;
        int sortColumn;
        int order;
        Column names;
    } playerClicks[] = {
        {1, 1, +1, {"the kid", "Dragon", "Ace"}},  // same column: reversed, lowest score first
        {0, 0, -1, {"the kid", "Dragon", "Ace"}},  // new column in the opposite order: ping 120, 75, 40
        {0, 0, +1, {"Ace", "Dragon", "the kid"}},
        {2, 2, -1, {"the kid", "Dragon", "Ace"}},
        {2, 2, +1, {"Ace", "Dragon", "the kid"}},
    };
    for (const auto& c : playerClicks) {
        clickHeader(r->playersList, c.click);
        // The sort column and order are kept on the plug-in record, which is what the refresh
        // below reuses.
        EXPECT_EQ(c.sortColumn, r->playersSortColumn);
        EXPECT_EQ(c.order, r->playersSortOrder);
        EXPECT_EQ(c.names, names(r->playersList)) << "after a click on column " << c.click;
    }

    const struct {
        int click;
        int order;
        Column names;
    } ruleClicks[] = {
        {1, -1, {"mapname", "hostname", "maxclients"}},  // values kpdm1, Bar Room, 16
        {1, +1, {"maxclients", "hostname", "mapname"}},
        {0, -1, {"maxclients", "mapname", "hostname"}},
    };
    for (const auto& c : ruleClicks) {
        clickHeader(r->rulesList, c.click);
        // In the rules list the clicked column always becomes the sort column; the values sort as
        // text, so "16" < "Bar Room" < "kpdm1".
        EXPECT_EQ(c.click, r->rulesSortColumn);
        EXPECT_EQ(c.order, r->rulesSortOrder);
        EXPECT_EQ(c.names, column(r->rulesList, 0)) << "after a click on column " << c.click;
    }

    // The next reply's new lists come sorted by the stored state.
    panel.command(IDC_REFRESH);
    // The refresh builds new lists, yet the last clicks still apply: players by name ascending,
    // rules by name descending.
    ASSERT_TRUE(panel.waitForShown());
    EXPECT_EQ((Column{"Ace", "Dragon", "the kid"}), names(r->playersList));
    EXPECT_EQ((Column{"maxclients", "mapname", "hostname"}), column(r->rulesList, 0));
}

// Two names that differ only in their 127th character compare as equal, so sorting
// leaves them in the order the rows were inserted (each new row at the top).
TEST(Lists, RulesCompareOnTheirFirst126Characters) {
    // A 126-character prefix shared by both names, which then differ at character 127 ('a' versus
    // 'b').
    std::string common(126, 'k');
    // Rule names and values alternate after backslashes: the name ending in 'a' has value 1, the
    // one ending in 'b' has value 2.
    std::string info = "\\" + common + "a\\1\\" + common + "b\\2";
    PluginHost host;
    KingpinPanel panel(host, answer(fstest::kingpinReply(info, {})));
    ASSERT_TRUE(panel.waitForShown());
    // Value 2 comes first because its rule was inserted last; a compare reaching character 127
    // would move value 1 above it.
    EXPECT_EQ((Column{"2", "1"}), column(panel.record()->rulesList, 1)) << "compared past 126 characters";
    // Sorting by name again sees the two names as equal, so their order is unchanged.
    clickHeader(panel.record()->rulesList, 0);
    EXPECT_EQ((Column{"2", "1"}), column(panel.record()->rulesList, 1));
}

// ---- custom draw of the Player column

std::vector<std::string> drawnTexts;
// Shared by both callbacks and reset by redrawList, so each redraw is counted from zero.
int drawCalls = 0;

// Fills the whole cell rectangle red and answers 1, telling the plug-in the cell has been drawn.
int paintCellRed(PluginInstance*, HDC dc, int left, int top, int right, int bottom, const char* text) {
    drawnTexts.push_back(text);
    drawCalls++;
    RECT cell = {left, top, right, bottom};
    // The brush is created and deleted on every call, so repeated repaints leave no GDI objects
    // behind.
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &cell, red);
    DeleteObject(red);
    return 1;
}

// Records the call but draws nothing and answers 0.
int leaveCellToTheList(PluginInstance*, HDC, int, int, int, int, const char* text) {
    drawnTexts.push_back(text);
    drawCalls++;
    return 0;
}

void redrawList(HWND list) {
    drawnTexts.clear();
    drawCalls = 0;
    // Invalidating with erase and then calling UpdateWindow paints synchronously, so the callbacks
    // have run before the checks that follow.
    InvalidateRect(list, NULL, TRUE);
    UpdateWindow(list);
}

TEST(Lists, CustomDrawReachesTheModuleForThePlayerColumnOnly) {
    PluginHost host;
    GameModule game;
    KingpinPanel panel(host, answer(fswin::goodReply()));
    ASSERT_TRUE(panel.waitForShown());
    PluginInstance* r = panel.record();
    HWND players = r->playersList;
    // The callbacks are set on the GameModule that useGameCopy returns for this record, not on
    // `game` itself.
    GameModule& drawing = fstest::useGameCopy(r, game);
    drawing.drawPlayerCell = paintCellRed;
    redrawList(players);

    // A set ignores order and repeats, since a cell may be drawn more than once in a repaint.
    std::set<std::string> drawn(drawnTexts.begin(), drawnTexts.end());
    EXPECT_EQ((std::set<std::string>{"\"Ace\"", "\"Dragon\"", "\"the kid\""}), drawn)
        << "only Player cells reach the module, with their texts";

    fstest::Capture capture(players);
    int column0 = columnWidth(players, 0), column1 = columnWidth(players, 1);
    RECT row;
    // LVIR_BOUNDS in `left` asks LVM_GETITEMRECT for the bounds of the whole row.
    row.left = LVIR_BOUNDS;
    SendMessageA(players, LVM_GETITEMRECT, 0, (LPARAM)&row);
    // The bottom of the third row, as all rows are equally high: a top of 20 and a height of 17
    // give 71.
    int rowsBottom = row.top + 3 * (row.bottom - row.top);
    EXPECT_FALSE(capture.contains(RGB(255, 0, 0), 0, row.top, column0 + column1, rowsBottom))
        << "the module painted over the Ping or Score column";
    // The red starts within 4 pixels of the Player column's left edge, so the module receives that
    // column's rectangle.
    EXPECT_TRUE(capture.contains(RGB(255, 0, 0), column0 + column1, row.top, column0 + column1 + 4, rowsBottom));
    EXPECT_EQ(RGB(255, 0, 0), capture.pixel(column0 + column1 + 20, (row.top + row.bottom) / 2));
    // Five pixels below the last row, where no cell exists, stays unpainted.
    EXPECT_NE(RGB(255, 0, 0), capture.pixel(column0 + column1 + 20, rowsBottom + 5)) << "below the last row";

    // A module that answers 0 leaves the cell to the list.
    drawing.drawPlayerCell = leaveCellToTheList;
    redrawList(players);
    // At least one call for each of the three player cells, even though none paints.
    EXPECT_GE(drawCalls, 3);
    fstest::Capture plain(players);
    // With the module answering 0, no red pixel remains anywhere in the list.
    EXPECT_FALSE(plain.contains(RGB(255, 0, 0), 0, 0, plain.width(), plain.height()));

    // The rules list is drawn by the list view alone.
    redrawList(r->rulesList);
    // The rules list never calls the module.
    EXPECT_EQ(0, drawCalls);
}

}  // namespace

namespace {

// Counts the messages a list receives from inside its own sort: a list is unstable while
// it sorts, so the comparisons must not ask it for rows.
struct SortWatch {
    // The list's own window procedure, which every message is forwarded to and which is put back
    // after the clicks.
    static WNDPROC previous;
    // The depth of sort messages in progress, raised before and lowered after forwarding.
    static int sorting;
    static int askedWhileSorting;
    static LRESULT CALLBACK proc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
        bool sort = message == LVM_SORTITEMS || message == LVM_SORTITEMSEX;
        // Checked before the depth is raised, so the sort message itself is not counted, only
        // list-view messages (LVM_FIRST to LVM_FIRST + 0xFF) arriving during a sort.
        if (sorting > 0 && message >= LVM_FIRST && message < LVM_FIRST + 0x100) askedWhileSorting++;
        if (sort) sorting++;
        // The sort's comparison callbacks run inside this forwarded call, so any message they send
        // lands while `sorting` is above zero.
        LRESULT result = CallWindowProcA(previous, list, message, wParam, lParam);
        if (sort) sorting--;
        return result;
    }
};
WNDPROC SortWatch::previous = NULL;
int SortWatch::sorting = 0;
int SortWatch::askedWhileSorting = 0;

TEST(Lists, SortingAsksTheListNothingWhileItSorts) {
    std::vector<std::string> lines;
    // Sixty-four players whose pings vary as (i * 37) % 50, e.g. i = 2 gives 24, and whose score
    // is always 50.
    for (int i = 0; i < 64; i++) lines.push_back(std::to_string((i * 37) % 50) + " 50 \"p" + std::to_string(i) + "\"");
    PluginHost host;
    KingpinPanel panel(host, answer(fstest::kingpinReply(fswin::INFO, lines)));
    ASSERT_TRUE(panel.waitForShown());
    PluginInstance* r = panel.record();
    Column before = column(r->playersList, 1);
    // Replaces the list's window procedure with SortWatch::proc and saves the old one for
    // forwarding.
    SortWatch::previous = (WNDPROC)SetWindowLongPtrA(r->playersList, GWLP_WNDPROC, (LONG_PTR)SortWatch::proc);
    SortWatch::askedWhileSorting = 0;
    clickHeader(r->playersList, 1);  // scores, lowest first
    clickHeader(r->playersList, 1);  // and highest first again
    // The old procedure is restored before the checks, so the list is read without the hook.
    SetWindowLongPtrA(r->playersList, GWLP_WNDPROC, (LONG_PTR)SortWatch::previous);
    EXPECT_EQ(0, SortWatch::askedWhileSorting);
    EXPECT_EQ(before, column(r->playersList, 1)) << "the same order as the reply's sort";
    Column scores = column(r->playersList, 1);
    // All scores are 50, so the sorts compare every pair as equal; the two checks expect the rows
    // to keep the reply's order and the scores to never rise.
    for (size_t i = 1; i < scores.size(); i++) EXPECT_GE(atoi(scores[i - 1].c_str()), atoi(scores[i].c_str())) << i;
}

}  // namespace
