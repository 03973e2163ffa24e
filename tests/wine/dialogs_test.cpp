// The options and about dialogs: their templates in the plug-in library, and the modal
// dialogs driven for real (boxes typed into, buttons pressed) against the settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings.h"
#include "core/text.h"
#include "resources/resource.h"
#include "tests/wine/dialog_driver.h"
#include "tests/wine/support/plugin_host.h"
#include "ui/ui.h"

using fstest::Attributes;
using fstest::DialogDriver;
using fstest::Embed;
using fstest::itemText;
using fstest::PluginHost;
using fstest::pressButton;
using fstest::windowText;

namespace {

const char KINGPIN_TYPE[] = "application/x-fragscope-plugin";
// The Kingpin index in pluginSettings.games and gameSettingsWords, the only entry the options
// dialog of a Kingpin instance may change.
enum { KINGPIN_ENTRY = 1 };

// One dialog template, read from the resource in the plug-in library.
struct TemplateItem {
    int id;
    int classAtom;  // 0x80 button, 0x81 edit, 0x82 static
    std::string text;
    int x, y, cx, cy;
    DWORD style;
};

// The header fields a test checks, followed by the controls in template order.
struct DialogTemplate {
    DWORD style;
    int cx, cy;
    std::string caption;
    int pointSize;
    std::string font;
    std::vector<TemplateItem> items;
};

// The predefined class ordinals that a template uses in place of a class name.
enum { BUTTON_ATOM = 0x80, EDIT_ATOM = 0x81, STATIC_ATOM = 0x82 };

// Reads a dialog resource as little-endian 16-bit words. Once a read would pass the end, ok_ turns
// false and every later read yields 0. That ends any text loop and makes readTemplate report
// failure.
class TemplateReader {
public:
    TemplateReader(const BYTE* data, size_t size) : data_(data), size_(size), at_(0), ok_(true) {}
    WORD word() {
        if (at_ + 2 > size_) {
            ok_ = false;
            return 0;
        }
        // Low byte first: the bytes 0x80, 0x00 give 0x0080.
        WORD value = (WORD)(data_[at_] | data_[at_ + 1] << 8);
        at_ += 2;
        return value;
    }
    DWORD dword() {
        // The low word is read in its own statement so that it surely comes first; in a single
        // expression the order of the two reads would be unspecified.
        DWORD low = word();
        return low | (DWORD)word() << 16;
    }
    std::string text() {
        std::string result;
        // Template texts are 16-bit units; each one is narrowed to a char, which keeps plain ASCII
        // texts as they are.
        for (WORD c = word(); ok_ && c != 0; c = word()) result += (char)c;
        return result;
    }
    // A name or ordinal: 0xFFFF then the ordinal (answered), else a text (into name).
    int nameOrOrdinal(std::string* name) {
        WORD first = word();
        if (first == 0xFFFF) return word();
        // A zero word means no name and no ordinal, which is reported as 0 with the name left
        // untouched.
        if (first == 0) return 0;
        // Steps back so that text() reads the first unit again as the start of the name.
        at_ -= 2;
        *name = text();
        return -1;
    }
    // Rounds the offset up to a multiple of four: 38 becomes 40, and 40 stays 40.
    void alignToDword() { at_ = (at_ + 3) & ~(size_t)3; }
    bool ok() const { return ok_; }

private:
    const BYTE* data_;
    size_t size_;
    size_t at_;
    bool ok_;
};

// Parses a classic dialog template: the header, menu, class, caption and, with DS_SETFONT, the
// point size and font. Each control follows at a 4-byte boundary. Returns false when the resource
// is missing or the data ran out.
bool readTemplate(HMODULE module, int resource, DialogTemplate* result) {
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(resource), (LPCSTR)RT_DIALOG);
    if (found == NULL) return false;
    const BYTE* data = (const BYTE*)LockResource(LoadResource(module, found));
    TemplateReader reader(data, SizeofResource(module, found));
    result->style = reader.dword();
    reader.dword();  // extended style
    int count = reader.word();
    reader.word();  // x
    reader.word();  // y
    // Sizes go through short so that they keep their sign.
    result->cx = (short)reader.word();
    result->cy = (short)reader.word();
    std::string ignored;
    reader.nameOrOrdinal(&ignored);  // menu
    reader.nameOrOrdinal(&ignored);  // class
    result->caption = reader.text();
    // The font fields exist only with DS_SETFONT; without it, pointSize and font stay unset.
    if (result->style & DS_SETFONT) {
        result->pointSize = reader.word();
        result->font = reader.text();
    }
    // Stops early once the reader has failed, and the failure is then returned.
    for (int i = 0; i < count && reader.ok(); i++) {
        reader.alignToDword();
        TemplateItem item;
        item.style = reader.dword();
        reader.dword();  // extended style
        item.x = (short)reader.word();
        item.y = (short)reader.word();
        item.cx = (short)reader.word();
        item.cy = (short)reader.word();
        // Read through short, so the id 0xFFFF of the unnamed static labels comes out as -1.
        item.id = (short)reader.word();
        item.classAtom = reader.nameOrOrdinal(&ignored);
        // A text name fills item.text. An ordinal in place of a text leaves it empty, and so does
        // a missing name.
        if (reader.nameOrOrdinal(&item.text) >= 0) item.text = "";
        reader.word();  // creation data size
        result->items.push_back(item);
    }
    return reader.ok();
}

// The style both templates must have.
const DWORD DIALOG_STYLE = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_CENTER | DS_SETFOREGROUND | DS_SETFONT;
const DWORD CHILD = WS_CHILD | WS_VISIBLE;

// Compares the controls one by one in template order. The text is checked only when an expected
// text is given or the control is an edit, so an empty expected text on a static or button means
// that text is not checked.
void expectItems(const DialogTemplate& dialog, const std::vector<TemplateItem>& expected) {
    ASSERT_EQ(dialog.items.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        const TemplateItem& got = dialog.items[i];
        const TemplateItem& want = expected[i];
        SCOPED_TRACE("control " + std::to_string(i) + " \"" + got.text + "\"");
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.classAtom, want.classAtom);
        if (!want.text.empty() || want.classAtom == EDIT_ATOM) EXPECT_EQ(got.text, want.text);
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.cx, want.cx);
        EXPECT_EQ(got.cy, want.cy);
        EXPECT_EQ(got.style, want.style) << std::hex << got.style << " wanted " << want.style;
    }
}

TEST(DialogTemplates, OptionsDialogAsDesigned) {
    PluginHost host;
    DialogTemplate dialog;
    // Sizes and positions below are in dialog units, as stored in the template.
    ASSERT_TRUE(readTemplate(host.module, IDD_OPTIONS, &dialog));
    EXPECT_EQ(dialog.style, DIALOG_STYLE);
    EXPECT_EQ(dialog.cx, 370);
    EXPECT_EQ(dialog.cy, 126);
    EXPECT_EQ(dialog.caption, "Kingpin Options");
    EXPECT_EQ(dialog.pointSize, 8);
    EXPECT_EQ(dialog.font, "MS Sans Serif");
    expectItems(dialog, {
        {1, BUTTON_ATOM, "OK", 313, 105, 50, 14, CHILD | BS_DEFPUSHBUTTON | WS_TABSTOP},
        {2, BUTTON_ATOM, "Cancel", 254, 105, 50, 14, CHILD | BS_PUSHBUTTON | WS_TABSTOP},
        {1022, EDIT_ATOM, "", 7, 106, 20, 13, CHILD | ES_LEFT | WS_BORDER | WS_TABSTOP | ES_NUMBER},
        {-1, STATIC_ATOM, "Auto refresh", 7, 95, 101, 10, CHILD | SS_LEFT | WS_GROUP},
        {-1, STATIC_ATOM, "seconds", 33, 109, 31, 10, CHILD | SS_LEFT | WS_GROUP},
        {1028, STATIC_ATOM, "Path of ", 20, 60, 336, 10, CHILD | SS_LEFT | WS_GROUP},
        {1023, EDIT_ATOM, "", 20, 69, 293, 13, CHILD | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
        {1024, BUTTON_ATOM, "Browse", 319, 69, 38, 13, CHILD | BS_PUSHBUTTON | WS_TABSTOP},
        {-1, STATIC_ATOM, "Command line parameters", 20, 23, 118, 10, CHILD | SS_LEFT | WS_GROUP},
        {1026, EDIT_ATOM, "", 20, 32, 292, 13, CHILD | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
        {1029, BUTTON_ATOM, "Static", 7, 7, 356, 81, CHILD | BS_GROUPBOX},
    });
}

TEST(DialogTemplates, AboutDialogAsDesigned) {
    PluginHost host;
    DialogTemplate dialog;
    ASSERT_TRUE(readTemplate(host.module, IDD_ABOUT, &dialog));
    EXPECT_EQ(dialog.style, DIALOG_STYLE);
    EXPECT_EQ(dialog.cx, 244);
    EXPECT_EQ(dialog.cy, 126);
    EXPECT_EQ(dialog.caption, "Fragscope");
    EXPECT_EQ(dialog.pointSize, 8);
    EXPECT_EQ(dialog.font, "MS Sans Serif");
    // The three credit texts are checked for what they say below, not word for word.
    expectItems(dialog, {
        {-1, BUTTON_ATOM, "Fragscope v1.0", 7, 7, 230, 36, CHILD | BS_GROUPBOX},
        {-1, STATIC_ATOM, "", 18, 17, 219, 9, CHILD | SS_CENTER | WS_GROUP},
        {-1, STATIC_ATOM, "", 18, 28, 219, 8, CHILD | SS_CENTER | WS_GROUP},
        {-1, STATIC_ATOM, "", 7, 84, 133, 24, CHILD | SS_LEFT | WS_GROUP},
        {2, BUTTON_ATOM, "OK", 163, 97, 47, 16, CHILD | BS_DEFPUSHBUTTON},
        {1021, BUTTON_ATOM, "title1", 7, 46, 230, 32, CHILD | BS_GROUPBOX},
        {1020, STATIC_ATOM, "text1", 18, 57, 219, 16, CHILD | SS_LEFTNOWORDWRAP | SS_NOPREFIX | WS_GROUP},
    });
    // The three credit statics, at indexes 1 to 3, are checked by phrase only.
    ASSERT_EQ(dialog.items.size(), 7u);
    EXPECT_NE(dialog.items[1].text.find("the Fragscope project"), std::string::npos) << dialog.items[1].text;
    EXPECT_NE(dialog.items[2].text.find("issue tracker"), std::string::npos) << dialog.items[2].text;
    EXPECT_NE(dialog.items[3].text.find("the Fragscope project"), std::string::npos) << dialog.items[3].text;
}

// A Kingpin embed and known settings; the settings are put back afterwards.
class DialogTest : public ::testing::Test {
protected:
    // The watchdog is declared first, so it is built first, with an empty script; any dialog that
    // no test driver claims is cancelled and counted. The settings are then filled with values
    // that name their game, so a test can see which entry changed.
    DialogTest() : watchdog({}), embed(host, KINGPIN_TYPE, Attributes{{"server", "127.0.0.1:31510"}}) {
        saved = pluginSettings;
        pluginSettings.autoRefreshSeconds = 10;
        for (int i = 0; i < GAME_SETTINGS_COUNT; i++) {
            std::string word = gameSettingsWords[i];
            copyText(pluginSettings.games[i].exePath, SETTINGS_TEXT_SIZE, ("c:\\" + word + "\\game.exe").c_str());
            copyText(pluginSettings.games[i].commandLine, SETTINGS_TEXT_SIZE, ("+set from " + word).c_str());
        }
        // A snapshot of the prepared settings, which the tests compare against after the dialog
        // closes.
        original = pluginSettings;
    }
    // No stray dialog may have appeared, and the global settings are restored for the next test.
    ~DialogTest() override {
        EXPECT_EQ(watchdog.unexpectedDialogs(), 0);
        pluginSettings = saved;
    }

    // The driver made here nests over the watchdog and runs while DialogBoxParamA's modal loop
    // dispatches its timer. The dialog must end with 0 for OK and Cancel alike, and every given
    // step must have run with no extra dialog.
    void runOptions(std::vector<fstest::DialogStep> steps) {
        size_t given = steps.size();
        DialogDriver driver(std::move(steps));
        INT_PTR result = DialogBoxParamA(host.module, MAKEINTRESOURCEA(IDD_OPTIONS), embed.window(), OptionsDlgProc,
                                         (LPARAM)embed.record());
        EXPECT_EQ(result, 0);
        EXPECT_EQ(driver.stepsRun(), given);
        EXPECT_EQ(driver.unexpectedDialogs(), 0);
    }
    // Types the three boxes and presses a button.
    fstest::DialogStep typeAndPress(const char* seconds, const char* path, const char* parameters, int button) {
        // Captures by value because the step runs after this function returns. The char pointers
        // must stay valid until the dialog closes, which literals and the callers' strings do.
        return [=](HWND dialog) {
            SetDlgItemTextA(dialog, IDC_AUTOREFRESHEDIT, seconds);
            SetDlgItemTextA(dialog, IDC_EXEPATHEDIT, path);
            SetDlgItemTextA(dialog, IDC_CMDLINEEDIT, parameters);
            pressButton(dialog, button);
        };
    }

    // Every game entry except Kingpin must still equal the snapshot.
    void expectOtherGamesUntouched() {
        for (int i = 0; i < GAME_SETTINGS_COUNT; i++) {
            if (i == KINGPIN_ENTRY) continue;
            EXPECT_STREQ(pluginSettings.games[i].exePath, original.games[i].exePath) << i;
            EXPECT_STREQ(pluginSettings.games[i].commandLine, original.games[i].commandLine) << i;
        }
    }

    DialogDriver watchdog;  // cancels any dialog that a test does not expect
    // Declared before embed, so the host exists when embed is built from it.
    PluginHost host;
    Embed embed;
    PluginSettings saved;
    PluginSettings original;
};

TEST_F(DialogTest, OptionsShowTheInstancesGame) {
    // Cleared first so the test can see the dialog store the instance it was given.
    optionsInstance = NULL;
    std::string label, group, seconds, path, parameters, caption;
    runOptions({[&](HWND dialog) {
        caption = windowText(dialog);
        label = itemText(dialog, IDC_PATHLABEL);
        group = itemText(dialog, IDC_OPTIONSGROUP);
        seconds = itemText(dialog, IDC_AUTOREFRESHEDIT);
        path = itemText(dialog, IDC_EXEPATHEDIT);
        parameters = itemText(dialog, IDC_CMDLINEEDIT);
        pressButton(dialog, IDCANCEL);
    }});
    EXPECT_EQ(caption, "Kingpin Options");
    EXPECT_EQ(label, "Full path of Kingpin executable (eg. c:\\Kingpin\\kingpin.exe)");
    EXPECT_EQ(group, "Options for Kingpin");
    EXPECT_EQ(seconds, "10");
    EXPECT_EQ(path, "c:\\Kingpin\\game.exe");
    EXPECT_EQ(parameters, "+set from Kingpin");
    EXPECT_EQ(optionsInstance, embed.record());
}

TEST_F(DialogTest, OkStoresSecondsWithAMinimumOfTwoAndFiveCharactersRead) {
    struct {
        const char* typed;
        uint32_t stored;
    } cases[] = {{"", 2}, {"0", 2}, {"1", 2}, {"2", 2}, {"45", 45}, {"99999", 99999}, {"123456", 12345}};
    for (const auto& c : cases) {
        // Reset to 777 before each case, so every case has to write its own value.
        pluginSettings.autoRefreshSeconds = 777;
        runOptions({typeAndPress(c.typed, "c:\\Kingpin\\game.exe", "", IDOK)});
        EXPECT_EQ(pluginSettings.autoRefreshSeconds, c.stored) << "typed \"" << c.typed << "\"";
    }
}

TEST_F(DialogTest, OkStoresPathAndParametersOfTheInstancesGameOnly) {
    runOptions({typeAndPress("30", "d:\\Games\\Kingpin\\kingpin.exe", "+set skin male_thug/009 +exec my.cfg", IDOK)});
    EXPECT_EQ(pluginSettings.autoRefreshSeconds, 30u);
    EXPECT_STREQ(pluginSettings.games[KINGPIN_ENTRY].exePath, "d:\\Games\\Kingpin\\kingpin.exe");
    EXPECT_STREQ(pluginSettings.games[KINGPIN_ENTRY].commandLine, "+set skin male_thug/009 +exec my.cfg");
    expectOtherGamesUntouched();
}

TEST_F(DialogTest, OkCutsLongBoxTextsTo254Characters) {
    std::string path = "c:\\" + std::string(300, 'p');
    std::string parameters(300, 'x');
    runOptions({typeAndPress("5", path.c_str(), parameters.c_str(), IDOK)});
    // The path is "c:\" and 300 letters, and the first 254 characters of it are kept; the
    // parameters are cut the same way.
    EXPECT_EQ(std::string(pluginSettings.games[KINGPIN_ENTRY].exePath), path.substr(0, 254));
    EXPECT_EQ(std::string(pluginSettings.games[KINGPIN_ENTRY].commandLine), parameters.substr(0, 254));
}

TEST_F(DialogTest, CancelStoresNothing) {
    runOptions({typeAndPress("60", "e:\\other\\kingpin.exe", "+set x y", IDCANCEL)});
    // The whole settings structure must match the snapshot byte for byte.
    EXPECT_EQ(memcmp(&pluginSettings, &original, sizeof original), 0);
}

TEST_F(DialogTest, BrowseStoresTheChosenPathAtOnceEvenAfterCancel) {
    char chosen[MAX_PATH];
    GetModuleFileNameA(NULL, chosen, sizeof chosen);  // an executable that surely exists
    std::string fileTitle, boxAfterBrowse, boxAfterCancelledBrowse, storedAfterCancelledBrowse;
    // Script: open Browse and cancel the file dialog, then check that nothing changed. Browse
    // again, choose this executable and confirm, then type a command line and cancel the options
    // dialog. The chosen path must be stored anyway, and the typed command line must not be.
    runOptions({
        [](HWND dialog) { pressButton(dialog, IDC_BROWSE); },
        [](HWND fileDialog) { pressButton(fileDialog, IDCANCEL); },
        [&](HWND dialog) {
            boxAfterCancelledBrowse = itemText(dialog, IDC_EXEPATHEDIT);
            storedAfterCancelledBrowse = pluginSettings.games[KINGPIN_ENTRY].exePath;
            pressButton(dialog, IDC_BROWSE);
        },
        [&](HWND fileDialog) {
            fileTitle = windowText(fileDialog);
            // The file name box of the system dialog: an edit (edt1) or a combo box (cmb13).
            HWND nameBox = GetDlgItem(fileDialog, 0x480);
            if (nameBox == NULL) nameBox = GetDlgItem(fileDialog, 0x47c);
            SetWindowTextA(nameBox, chosen);
            pressButton(fileDialog, IDOK);
        },
        [&](HWND dialog) {
            boxAfterBrowse = itemText(dialog, IDC_EXEPATHEDIT);
            SetDlgItemTextA(dialog, IDC_CMDLINEEDIT, "+discarded");
            pressButton(dialog, IDCANCEL);
        },
    });
    EXPECT_EQ(boxAfterCancelledBrowse, "c:\\Kingpin\\game.exe") << "a cancelled choice changes nothing";
    EXPECT_EQ(storedAfterCancelledBrowse, "c:\\Kingpin\\game.exe");
    EXPECT_EQ(fileTitle, "Select Kingpin executable (kingpin.exe)");
    // Compared without regard to case, so a path handed back in other letter case still matches.
    EXPECT_EQ(compareNoCase(boxAfterBrowse.c_str(), chosen), 0) << boxAfterBrowse;
    EXPECT_EQ(compareNoCase(pluginSettings.games[KINGPIN_ENTRY].exePath, chosen), 0)
        << pluginSettings.games[KINGPIN_ENTRY].exePath;
    EXPECT_STREQ(pluginSettings.games[KINGPIN_ENTRY].commandLine, original.games[KINGPIN_ENTRY].commandLine);
    expectOtherGamesUntouched();
}

TEST_F(DialogTest, OptionsWithoutAnInstanceChangeNothing) {
    // Preset to an instance and the dialog gets 0 as its parameter. optionsInstance must be left
    // as it was.
    optionsInstance = embed.record();
    DialogDriver driver({typeAndPress("50", "x:\\y.exe", "z", IDOK)});
    DialogBoxParamA(host.module, MAKEINTRESOURCEA(IDD_OPTIONS), embed.window(), OptionsDlgProc, 0);
    EXPECT_EQ(driver.stepsRun(), 1u);
    EXPECT_EQ(optionsInstance, embed.record());
    // The group box still says "Static", which names no game: only the seconds are stored.
    EXPECT_EQ(pluginSettings.autoRefreshSeconds, 50u);
    for (int i = 0; i < GAME_SETTINGS_COUNT; i++) EXPECT_STREQ(pluginSettings.games[i].exePath, original.games[i].exePath);
}

TEST_F(DialogTest, AboutShowsTheModulesNameAndCredit) {
    // With an instance, the group box shows the game's name and the credit static shows the game's
    // creditText.
    const GameInfo& info = embed.record()->game->info;
    std::string group, credit;
    DialogDriver driver({[&](HWND dialog) {
        group = itemText(dialog, IDC_GAMEGROUP);
        credit = itemText(dialog, IDC_CREDITTEXT);
        pressButton(dialog, IDCANCEL);  // the about box's OK button has the cancel id
    }});
    INT_PTR result = DialogBoxParamA(host.module, MAKEINTRESOURCEA(IDD_ABOUT), embed.window(), AboutDlgProc,
                                     (LPARAM)embed.record());
    EXPECT_EQ(result, 0);
    EXPECT_EQ(driver.stepsRun(), 1u);
    EXPECT_EQ(group, "Kingpin");
    EXPECT_EQ(credit, info.creditText);
    EXPECT_NE(credit.find("the Fragscope project"), std::string::npos) << credit;
}

TEST_F(DialogTest, AboutWithoutAnInstanceKeepsItsTemplateTexts) {
    // Without an instance, both controls keep the texts from the template.
    std::string group, credit;
    DialogDriver driver({[&](HWND dialog) {
        group = itemText(dialog, IDC_GAMEGROUP);
        credit = itemText(dialog, IDC_CREDITTEXT);
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);  // Enter gives id 1, which closes too
    }});
    DialogBoxParamA(host.module, MAKEINTRESOURCEA(IDD_ABOUT), embed.window(), AboutDlgProc, 0);
    EXPECT_EQ(driver.stepsRun(), 1u);
    EXPECT_EQ(group, "title1");
    EXPECT_EQ(credit, "text1");
}

}  // namespace
