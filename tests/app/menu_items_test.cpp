/*
 * Checks the steps between a source list and a menu choice: building the entries, turning the
 * returned command into a selector index, and turning an index into a source name. The steps share
 * one numbering: id 100 and index 0 stand for automatic, while source i, counted from 1, has id
 * 100 + i and index i. The tests pass in plain lists, numbers and flags and compare what comes
 * back, so a menu choice here is just a number from a table.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/menu_items.h"
#include "app/selector_list.h"
#include "tests/app/expected_menu.h"

namespace {

using Names = std::vector<std::string>;
using Items = std::vector<MenuEntry>;

// The names below are joined from this string during start-up, in order of definition, so it must
// stay above them.
const std::string ID = "0123456789ABCDEF0123456789abcdef";
const std::string VIEW_A = "HOST (VANTREL - Viewport A [camera:" + ID + "] [port:700])";
const std::string VIEW_A_OTHER_PORT = "HOST (VANTREL - Viewport A [camera:" + ID + "] [port:701])";
const std::string VIEW_B = "HOST (VANTREL - Viewport B)";
const std::wstring LABEL_A = L"HOST (VANTREL - Viewport A)";
const std::wstring LABEL_B = L"HOST (VANTREL - Viewport B)";

constexpr uint32_t CHECKED = MENU_FLAG_CHECKED;
constexpr uint32_t DISABLED = MENU_FLAG_DISABLED;

// A size mismatch ends this helper but not the test that called it, so the top menu is still
// compared after the sources failed. The size check has to come first because the loop indexes
// both lists.
void ExpectItems(const Items& actual, const Items& expected, const char* what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].text, expected[i].text) << what << ", item " << i;
        EXPECT_EQ(actual[i].id, expected[i].id) << what << ", item " << i;
        EXPECT_EQ(actual[i].flags, expected[i].flags) << what << ", item " << i;
    }
}

// The tables fill these fields by position. Swapping the two neighbouring bools would still
// compile and would test the wrong combination.
struct MenuCase {
    const char* what;
    Names listed;
    std::string requested;
    bool controlAvailable;
    bool compact;
    Items sources;
    Items top;
};

TEST(PopupMenu, ListsEveryItemWithItsIdFlagsAndText) {
    // An empty request checks the automatic entry. A request equal to a full name checks that
    // source: VIEW_B in second place gives id 102. Tags are cut from the text but still count in
    // the match, so two entries may read alike. A request that matches nothing leaves even
    // automatic unchecked.
    const MenuCase cases[] = {
        {"no sources, automatic, video only",
         {},
         "",
         false,
         false,
         {{L"Viewport (automatic)", 100, CHECKED}, {L"Enable sources in VANTREL > Live NDI Output", 0, DISABLED}},
         ExpectedTopMenu(EXPECTED_VIDEO_ONLY_LINE, EXPECTED_HIDE_SELECTOR)},
        {"two sources, the second requested, control available, compact",
         {VIEW_A, VIEW_B},
         VIEW_B,
         true,
         true,
         {{L"Viewport (automatic)", 100, 0}, {LABEL_A, 101, 0}, {LABEL_B, 102, CHECKED}},
         ExpectedTopMenu(EXPECTED_CONTROL_LINE, EXPECTED_SHOW_SELECTOR)},
        {"same label, different tags: only the full name that matches is checked",
         {VIEW_A, VIEW_A_OTHER_PORT},
         VIEW_A_OTHER_PORT,
         true,
         false,
         {{L"Viewport (automatic)", 100, 0}, {LABEL_A, 101, 0}, {LABEL_A, 102, CHECKED}},
         ExpectedTopMenu(EXPECTED_CONTROL_LINE, EXPECTED_HIDE_SELECTOR)},
        {"automatic with sources: no hint",
         {VIEW_B},
         "",
         false,
         true,
         {{L"Viewport (automatic)", 100, CHECKED}, {LABEL_B, 101, 0}},
         ExpectedTopMenu(EXPECTED_VIDEO_ONLY_LINE, EXPECTED_SHOW_SELECTOR)},
        {"a request that is only a label checks nothing",
         {VIEW_A},
         "HOST (VANTREL - Viewport A)",
         false,
         false,
         {{L"Viewport (automatic)", 100, 0}, {LABEL_A, 101, 0}},
         ExpectedTopMenu(EXPECTED_VIDEO_ONLY_LINE, EXPECTED_HIDE_SELECTOR)},
    };
    for (const MenuCase& c : cases) {
        const PopupMenuItems menu = BuildPopupMenuItems(c.listed, c.requested, c.controlAvailable, c.compact);
        ExpectItems(menu.sources, c.sources, c.what);
        ExpectItems(menu.top, c.top, c.what);
    }
}

TEST(PopupMenu, ItemTextsKeepTheirCharactersUnescaped) {
    // The two escaped bytes are the UTF-8 form of U+00E9 and must become one wide character. The
    // ampersand must stay single, not doubled.
    const std::string name = "A&B (VANTREL - Viewport \xC3\xA9)";
    const PopupMenuItems menu = BuildPopupMenuItems({name}, "", false, false);
    // Entry 0 is automatic, so the name sits at index 1.
    ASSERT_EQ(menu.sources.size(), 2u);
    EXPECT_EQ(menu.sources[1].text, L"A&B (VANTREL - Viewport \u00E9)");
}

TEST(MenuChoice, MapsSourceIdsThroughTheListAsItIsWhenTheMenuCloses) {
    struct Case {
        int32_t cmd;
        size_t listed;
        int item;
    };
    // With n sources, ids 100 to 100 + n give id - 100 and other values give -1. For n = 3, 103
    // gives 3 but 104 gives -1.
    const Case cases[] = {
        {0, 3, -1},                                                           // dismissed
        {10, 3, -1},                                                          // the selector toggle is no source
        {99, 3, -1}, {100, 3, 0},  {101, 3, 1}, {103, 3, 3},   {104, 3, -1},  // the list shrank while the menu was open
        {100, 0, 0}, {101, 0, -1}, {-1, 3, -1}, {-100, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MenuChoiceToSelectorIndex(c.cmd, c.listed), c.item) << "cmd " << c.cmd << " with " << c.listed;
    }
}

TEST(SelectorChoice, ItemsOneToNAreNamesEverythingElseAsksForAutomatic) {
    const Names listed = {VIEW_A, VIEW_B};
    struct Case {
        int32_t item;
        std::string name;
    };
    // Item i is listed[i - 1], so 2 gives VIEW_B. The largest int also has to fail the range
    // check, which rules out adding to the item first.
    const Case cases[] = {{-1, ""}, {0, ""}, {1, VIEW_A}, {2, VIEW_B}, {3, ""}, {-2, ""}, {2147483647, ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(SourceForSelectorItem(listed, c.item), c.name) << "item " << c.item;
    }
    EXPECT_EQ(SourceForSelectorItem({}, 1), "");
}

}  // namespace
