/*
 * Checks the list logic behind the source selector, and separately how the icon path is formed.
 * Each refresh case makes one pass: merge the reported sources with the request into a wanted
 * list, compare that with what is listed now, then find the item to select. The equality test
 * fixes how strict the comparison is, since a difference it missed would leave an old name in the
 * selector.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/icon_path.h"
#include "app/selector_list.h"
#include "tests/case_names.h"

namespace {

using Names = std::vector<std::string>;

const std::string ID = "0123456789abcdef0123456789abcdef";
const std::string VIEW_A = "HOST (VANTREL - Viewport A [camera:" + ID + "] [port:700])";
const std::string VIEW_A_OTHER_PORT = "HOST (VANTREL - Viewport A [camera:" + ID + "] [port:701])";
const std::string VIEW_B = "HOST (VANTREL - Viewport B)";
// Its sort position matters: finding it last in a wanted list proves that a missing request is
// appended and not sorted in.
const std::string GONE = "ALPHA (VANTREL - Viewport C)";  // sorts before the others

// The field listed takes part in the comparison alone; the wanted list and the selected item
// follow from sources and requested.
struct RefreshCase {
    const char* what;
    Names sources;          // what the receiver reports, sorted
    std::string requested;  // the window's request
    Names listed;           // what the selector lists now
    Names wanted;
    bool differsFromListed;  // the list the refresh would rebuild with, were the drop-down closed
    int selected;            // item selected after a rebuild
};

class SelectorRefresh : public testing::TestWithParam<RefreshCase> {};

TEST_P(SelectorRefresh, ListsTheRequestAndTellsWhetherItDiffersFromWhatIsListed) {
    const RefreshCase& c = GetParam();
    // The reported order is kept, and a request that is not empty and not among the sources goes
    // at the end.
    const Names wanted = WantedSourceList(c.sources, c.requested);
    EXPECT_EQ(wanted, c.wanted) << c.what;
    EXPECT_EQ(!SourceListsEqual(wanted, c.listed), c.differsFromListed) << c.what;
    // The index counts in the wanted list, not in the old one. 0 is automatic and names start at
    // 1, so GONE after two sources is item 3.
    EXPECT_EQ(SelectorIndexOf(wanted, c.requested), c.selected) << c.what;
}

// Order alone can force a rebuild. When GONE is reported again, {VIEW_A, GONE} becomes {GONE,
// VIEW_A}: the names are the same, but the selected item moves from 2 to 1.
INSTANTIATE_TEST_SUITE_P(
    Ticks,
    SelectorRefresh,
    testing::Values(
        RefreshCase{"no sources, automatic: nothing to rebuild", {}, "", {}, {}, false, 0},
        RefreshCase{"first sources arrive", {VIEW_A, VIEW_B}, "", {}, {VIEW_A, VIEW_B}, true, 0},
        RefreshCase{"same names, same order: no rebuild",
                    {VIEW_A, VIEW_B},
                    VIEW_B,
                    {VIEW_A, VIEW_B},
                    {VIEW_A, VIEW_B},
                    false,
                    2},
        RefreshCase{"missing request is appended after the sorted names",
                    {VIEW_A, VIEW_B},
                    GONE,
                    {VIEW_A, VIEW_B},
                    {VIEW_A, VIEW_B, GONE},
                    true,
                    3},
        RefreshCase{"missing request alone", {}, GONE, {}, {GONE}, true, 1},
        RefreshCase{"request reported again moves to its sorted place",
                    {GONE, VIEW_A},
                    GONE,
                    {VIEW_A, GONE},
                    {GONE, VIEW_A},
                    true,
                    1},
        RefreshCase{"a changed port tag rebuilds although the label is the same",
                    {VIEW_A_OTHER_PORT, VIEW_B},
                    "",
                    {VIEW_A, VIEW_B},
                    {VIEW_A_OTHER_PORT, VIEW_B},
                    true,
                    0},
        RefreshCase{"request of the old tag stays listed beside the new one",
                    {VIEW_A_OTHER_PORT},
                    VIEW_A,
                    {VIEW_A},
                    {VIEW_A_OTHER_PORT, VIEW_A},
                    true,
                    2},
        RefreshCase{"a vanished source shrinks the list", {VIEW_B}, "", {VIEW_A, VIEW_B}, {VIEW_B}, true, 0},
        RefreshCase{"prefix of a name is another name",
                    {VIEW_B},
                    "HOST (VANTREL - Viewport",
                    {VIEW_B},
                    {VIEW_B, "HOST (VANTREL - Viewport"},
                    true,
                    2}),
    CaseNamedByWhat());

TEST(SourceListEquality, ComparesLengthAndEveryPositionByteForByte) {
    EXPECT_TRUE(SourceListsEqual({}, {}));
    EXPECT_TRUE(SourceListsEqual({VIEW_A, VIEW_B}, {VIEW_A, VIEW_B}));
    EXPECT_FALSE(SourceListsEqual({VIEW_A, VIEW_B}, {VIEW_B, VIEW_A}));
    EXPECT_FALSE(SourceListsEqual({VIEW_A}, {VIEW_A, VIEW_B}));
    EXPECT_FALSE(SourceListsEqual({"VANTREL a"}, {"VANTREL A"}));
    // The explicit length 9 keeps the null byte and the x after it. Built from the literal alone,
    // the string would end after 7 characters and equal the other one.
    EXPECT_FALSE(SourceListsEqual({std::string("VANTREL\0x", 9)}, {"VANTREL"}));
}

TEST(IconPath, LiesBesideTheExecutable) {
    struct Case {
        std::wstring modulePath;
        std::wstring expected;
    };
    // Everything up to and including the last separator is kept, whichever of the two slashes it
    // is, and the icon name follows. Without a separator the result is the bare icon name; a path
    // that ends in one gets the name appended.
    const Case cases[] = {
        {L"C:\\Program Files\\Hoverpane\\hoverpane.exe", L"C:\\Program Files\\Hoverpane\\VANTREL-Icon.png"},
        {L"Z:/work/build/bin/hoverpane.exe", L"Z:/work/build/bin/VANTREL-Icon.png"},
        {L"C:\\a/b\\c/hoverpane.exe", L"C:\\a/b\\c/VANTREL-Icon.png"},
        {L"C:/a/b\\hoverpane.exe", L"C:/a/b\\VANTREL-Icon.png"},
        {L"hoverpane.exe", L"VANTREL-Icon.png"},
        {L"", L"VANTREL-Icon.png"},
        {L"C:\\", L"C:\\VANTREL-Icon.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IconPathBeside(c.modulePath), c.expected);
    }
}

}  // namespace
