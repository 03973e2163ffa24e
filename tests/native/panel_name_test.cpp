// The panel's name for screen readers: its forms while waiting, after a reply and with
// no status, and its bound.
#include <gtest/gtest.h>

#include <string>

#include "tests/native/bounded_text.h"
#include "ui/panel_name.h"

namespace {

// Hands composePanelName a buffer of size bytes through writtenWithin, with size as its bound, and
// answers the text as a std::string; most cases leave size at PANEL_NAME_SIZE.
std::string name(const char* title, const PanelFigures* figures, const char* status, size_t size = PANEL_NAME_SIZE) {
    return writtenWithin(size, [&](char* buffer, size_t bound) {
        composePanelName(buffer, bound, title, figures, status);
    });
}

TEST(PanelName, SaysWhatThePanelShows) {
    const PanelFigures reply = {"3", "16", "40"};
    const PanelFigures empty = {"", "", ""};
    // Without figures the status follows the title after a comma. With figures the status is left
    // out, even a non-empty one like "stale", and the figures read count/max players, ping ms. An
    // empty or null status and no figures leave the title alone, and empty figure texts still give
    // the fixed words around them.
    struct Case {
        const char* title;
        const PanelFigures* figures;
        const char* status;
        const char* expected;
    } cases[] = {
        {"10.0.0.5:31510", NULL, "Waiting for response", "10.0.0.5:31510, Waiting for response"},
        {"Bar Room - 10.0.0.5:31510", NULL, "Timed out", "Bar Room - 10.0.0.5:31510, Timed out"},
        {"Bar Room - 10.0.0.5:31510", &reply, "", "Bar Room - 10.0.0.5:31510, 3/16 players, ping 40 ms"},
        {"Bar Room - 10.0.0.5:31510", &reply, "stale", "Bar Room - 10.0.0.5:31510, 3/16 players, ping 40 ms"},
        {"10.0.0.5:31510", NULL, "", "10.0.0.5:31510"},
        {"10.0.0.5:31510", NULL, NULL, "10.0.0.5:31510"},
        {"10.0.0.5:31510", &empty, NULL, "10.0.0.5:31510, / players, ping  ms"},
    };
    // The expected text is streamed as the failure message, so a failing case names itself.
    for (const Case& c : cases) EXPECT_EQ(c.expected, name(c.title, c.figures, c.status)) << c.expected;
}

// The longest title and status the panel holds fit whole; a smaller buffer cuts the end.
TEST(PanelName, LongestTextsFitAndASmallBufferCutsTheEnd) {
    // 255 title characters and 127 status characters, joined by a comma and a blank, must fit in
    // PANEL_NAME_SIZE.
    std::string title(255, 't');
    std::string status(127, 's');
    EXPECT_EQ(title + ", " + status, name(title.c_str(), NULL, status.c_str()));
    // Figures of 7, 15 and 11 digits must fit beside that title too.
    const PanelFigures figures = {"9999999", "999999999999999", "99999999999"};
    std::string full = name(title.c_str(), &figures, NULL);
    EXPECT_EQ(title + ", 9999999/999999999999999 players, ping 99999999999 ms", full);
    // Each size keeps size - 1 characters and one byte for the terminator: size 1 gives an empty
    // text, and from 26 the whole 25-character text fits, since substr stops at its end.
    for (size_t size = 1; size < 40; size++)
        EXPECT_EQ(std::string("10.0.0.5:31510, Timed out").substr(0, size - 1),
                  name("10.0.0.5:31510", NULL, "Timed out", size));
}

}  // namespace
