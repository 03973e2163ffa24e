// The panel's layout at every scale a display gives: at 96 DPI the fixed places the panel
// has always had, above it the same places scaled by dpi/96.
#include <gtest/gtest.h>

#include <math.h>

#include "ui/panel_layout.h"

namespace {

const int SCALED_DPIS[] = {120, 144, 168, 192, 288};

::testing::AssertionResult sameBox(const PanelBox& expected, const PanelBox& actual) {
    if (expected.left == actual.left && expected.top == actual.top && expected.right == actual.right &&
        expected.bottom == actual.bottom)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.left << ", " << actual.top << ")-(" << actual.right << ", "
                                         << actual.bottom << ") instead of (" << expected.left << ", "
                                         << expected.top << ")-(" << expected.right << ", " << expected.bottom << ")";
}

// Each edge of the scaled box, divided by the scale, within one pixel of the 96-DPI edge.
::testing::AssertionResult inProportion(const PanelBox& base, const PanelBox& scaled, int dpi) {
    double s = dpi / 96.0;
    const int baseEdges[] = {base.left, base.top, base.right, base.bottom};
    const int scaledEdges[] = {scaled.left, scaled.top, scaled.right, scaled.bottom};
    for (int i = 0; i < 4; i++) {
        if (fabs(scaledEdges[i] / s - baseEdges[i]) > 1.0)
            return ::testing::AssertionFailure() << "edge " << i << " at " << scaledEdges[i] << " is "
                                                 << scaledEdges[i] / s << " at 96 DPI, not " << baseEdges[i];
    }
    return ::testing::AssertionSuccess();
}

TEST(PanelLayout, AtNinetySixTheFixedPlaces) {
    PanelLayout layout = layoutPanel(500, 200, 96);
    EXPECT_TRUE(sameBox({3, 18, 58, 38}, layout.buttons[LAYOUT_REFRESH_BUTTON]));
    EXPECT_TRUE(sameBox({3, 39, 58, 59}, layout.buttons[LAYOUT_ABOUT_BUTTON]));
    EXPECT_TRUE(sameBox({3, 60, 58, 80}, layout.buttons[LAYOUT_JOIN_BUTTON]));
    EXPECT_TRUE(sameBox({59, 19, 259, 198}, layout.playersList)) << "four tenths of the width";
    EXPECT_TRUE(sameBox({262, 19, 497, 198}, layout.rulesList)) << "the rest, 3 pixels from each side";
    EXPECT_TRUE(sameBox({5, 82, 55, 132}, layout.logo));
    EXPECT_EQ(3, layout.textMargin);
    EXPECT_EQ(10, layout.playersLabelGap);
}

TEST(PanelLayout, ScaledPlacesAreTheNinetySixPlacesInProportion) {
    for (int dpi : SCALED_DPIS) {
        double s = dpi / 96.0;
        PanelLayout base = layoutPanel(500, 200, 96);
        PanelLayout scaled = layoutPanel((int)lround(500 * s), (int)lround(200 * s), dpi);
        for (int i = 0; i < LAYOUT_BUTTONS; i++) EXPECT_TRUE(inProportion(base.buttons[i], scaled.buttons[i], dpi)) << dpi;
        EXPECT_TRUE(inProportion(base.playersList, scaled.playersList, dpi)) << dpi;
        EXPECT_TRUE(inProportion(base.rulesList, scaled.rulesList, dpi)) << dpi;
        EXPECT_TRUE(inProportion(base.logo, scaled.logo, dpi)) << dpi;
        EXPECT_NEAR(3 * s, scaled.textMargin, 0.5) << dpi;
        EXPECT_NEAR(10 * s, scaled.playersLabelGap, 0.5) << dpi;
        // The gaps between the lists and the window's right edge, and the buttons' size.
        EXPECT_NEAR(3 * s, scaled.rulesList.left - scaled.playersList.right, 1.0) << dpi;
        EXPECT_NEAR(3 * s, (int)lround(500 * s) - scaled.rulesList.right, 1.0) << dpi;
        const PanelBox& join = scaled.buttons[LAYOUT_JOIN_BUTTON];
        EXPECT_NEAR(55 * s, join.right - join.left, 1.0) << dpi;
        EXPECT_NEAR(20 * s, join.bottom - join.top, 1.0) << dpi;
    }
}

TEST(PanelLayout, TheLogoFromAHeightOf134Scaled) {
    const struct {
        int dpi;
        int height;
        int shown;
    } cases[] = {{96, 133, 0}, {96, 134, 1}, {120, 167, 0}, {120, 168, 1},
                 {144, 200, 0}, {144, 201, 1}, {192, 267, 0}, {192, 268, 1}};
    for (const auto& c : cases) EXPECT_EQ(c.shown, layoutPanel(600, c.height, c.dpi).showLogo) << c.dpi << " " << c.height;
}

// A browser that does not scale gives the plug-in a window of the page's size at any DPI,
// and a small one may leave no room for the lists: nothing gets a negative size.
TEST(PanelLayout, ASmallWindowGivesEmptyListsNotNegativeOnes) {
    const int dpis[] = {96, 144, 192};
    for (int dpi : dpis) {
        PanelLayout layout = layoutPanel(40, 20, dpi);
        EXPECT_GE(layout.playersList.right, layout.playersList.left) << dpi;
        EXPECT_GE(layout.rulesList.right, layout.rulesList.left) << dpi;
        EXPECT_GE(layout.playersList.bottom, layout.playersList.top) << dpi;
        EXPECT_EQ(layout.rulesList.bottom, layout.playersList.bottom) << dpi;
    }
}

TEST(PanelLayout, ScaleRoundsToTheNearestPixel) {
    const struct {
        int length;
        int dpi;
        int scaled;
    } cases[] = {{3, 96, 3},    {3, 120, 4},  {55, 120, 69}, {1, 144, 2},   {19, 144, 29}, {20, 192, 40},
                 {-3, 144, -5}, {0, 192, 0},  {11, 0, 11},   {11, -96, 11}, {134, 168, 235}};
    for (const auto& c : cases) EXPECT_EQ(c.scaled, scaleToDpi(c.length, c.dpi)) << c.length << " at " << c.dpi;
}

}  // namespace
