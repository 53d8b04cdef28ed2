/*
 * Checks how a raw NDI listing becomes a choice of source. ListHostSources filters the records and
 * yields sorted, unique names; AutomaticChoice picks from such a list, given the name connected
 * now; FindLastRecord goes back to the raw records for a chosen or requested name; DiscoveryDue
 * says when to list again. The functions are called directly with literal records, so no runtime
 * or thread is involved.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "receiver/source_choice.h"
#include "tests/case_names.h"
#include "tests/ndi_double/listed_names.h"
#include "tests/unit/host_source_names.h"

namespace {

// A name is kept when it holds the product word anywhere in that exact case, so "vantrel lower"
// and "Other" drop out, while "x VANTREL\xC3\xA9" stays. A null name is skipped, but a null
// address is no reason to drop a record. "VANTREL b" occurs twice and comes out once. In byte
// order 'B' (0x42) precedes 'a' (0x61), and a prefix precedes the longer name.
TEST(ListHostSources, KeepsProductNamesSortedByUnsignedBytesWithoutRepeats) {
    const NDIlib_source_t records[] = {
        {"VANTREL b", "1"},     {nullptr, "skipped"},    {"vantrel lower", nullptr},
        {"VANTREL a", nullptr}, {"VANTREL b", "2"},      {"x VANTREL\xC3\xA9", ""},
        {"VANTREL", nullptr},   {"VANTREL ab", nullptr}, {"VANTREL B", nullptr},
        {"Other", "3"},
    };
    const std::vector<std::string> expected = {"VANTREL",    "VANTREL B", "VANTREL a",
                                               "VANTREL ab", "VANTREL b", "x VANTREL\xC3\xA9"};
    EXPECT_EQ(ListHostSources(records, 10), expected);
}

// Byte 0xC3 is 195 unsigned but -61 as a signed char; a signed comparison would put the accented
// name ahead of "VANTREL Z".
TEST(ListHostSources, NonAsciiSortsAfterAscii) {
    std::vector<std::string> names = {"VANTREL \xC3\xA9", "VANTREL z", "VANTREL Z"};
    SortAndDedupe(names);
    EXPECT_EQ(names, (std::vector<std::string>{"VANTREL Z", "VANTREL z", "VANTREL \xC3\xA9"}));
}

TEST(ListHostSources, EmptyOrMissingListing) {
    // A null listing counts as empty even when the count passed with it is not zero.
    EXPECT_TRUE(ListHostSources(nullptr, 5).empty());
    const NDIlib_source_t records[] = {{"Other", nullptr}};
    EXPECT_TRUE(ListHostSources(records, 1).empty());
}

struct AutoCase {
    const char* what;
    std::vector<std::string> listed;
    std::string current;
    const char* expected;  // nullptr: nothing chosen
};

class AutomaticChoiceRules : public testing::TestWithParam<AutoCase> {};

// Each case with the names as the host writes them and as the NDI runtime lists them.
TEST_P(AutomaticChoiceRules, ChoosesAsUsersExpectInBothForms) {
    const AutoCase& c = GetParam();
    for (const bool asListed : {false, true}) {
        auto form = [&](const std::string& name) { return asListed ? WithReservedCharactersAsSpaces(name) : name; };
        std::vector<std::string> listed;
        for (const std::string& name : c.listed) {
            listed.push_back(form(name));
        }
        // Sorting comes after the conversion, because turning ':' (0x3A) into a space (0x20) can
        // change the byte order. AutomaticChoice takes the first by name from this order, not from
        // the order of the case.
        SortAndDedupe(listed);
        const std::string* chosen = AutomaticChoice(listed, form(c.current));
        if (c.expected == nullptr) {
            EXPECT_EQ(chosen, nullptr) << c.what << (asListed ? ", as listed" : "");
        } else {
            ASSERT_NE(chosen, nullptr) << c.what << (asListed ? ", as listed" : "");
            EXPECT_EQ(*chosen, form(c.expected)) << c.what;
            // The result points into the list that was passed in, so it is usable only while that
            // vector lives unchanged.
            EXPECT_GE(chosen, listed.data());
            EXPECT_LT(chosen, listed.data() + listed.size());
        }
    }
}

// Camera viewports outrank plain ones, even a connected plain one. Within the winning kind the
// connected source is kept if still listed, otherwise the first by name wins: PLAIN_1 connected
// with CAM_B and CAM_A listed gives CAM_A. Sources that are no viewport are not chosen, even when
// nothing else is listed.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    AutomaticChoiceRules,
    testing::Values(AutoCase{"two plain viewports, none connected", {PLAIN_2, PLAIN_1}, "", PLAIN_1},
                    AutoCase{"connected to the second stays", {PLAIN_1, PLAIN_2}, PLAIN_2, PLAIN_2},
                    AutoCase{"camera viewport takes over a plain one", {PLAIN_1, CAM_B, CAM_A}, PLAIN_1, CAM_A},
                    AutoCase{"camera viewport before a plain one first by name", {CAM_B, PLAIN_1}, "", CAM_B},
                    AutoCase{"connected camera viewport kept", {CAM_A, CAM_B, PLAIN_1}, CAM_B, CAM_B},
                    AutoCase{"only non-viewport sources", {RENDER}, "", nullptr},
                    AutoCase{"connected one vanished", {PLAIN_1}, PLAIN_2, PLAIN_1},
                    AutoCase{"nothing listed", {}, PLAIN_1, nullptr},
                    AutoCase{"camera tag not right after the marker is plain",
                             {"VANTREL - Viewport X [camera:aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa]", PLAIN_2},
                             "",
                             PLAIN_2},
                    AutoCase{"a listed camera viewport among written names",
                             {PLAIN_1, "VM (VANTREL - Viewport [camera aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa])"},
                             PLAIN_1,
                             "VM (VANTREL - Viewport [camera aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa])"}),
    CaseNamedByWhat());

TEST(FindLastRecord, LastEqualNameWinsAndNamesMustMatchWhole) {
    const NDIlib_source_t records[] = {
        {"VANTREL a", "first"}, {nullptr, "none"}, {"VANTREL a", "second"}, {"VANTREL ab", "longer"}, {"Other", "o"}};
    // Two records carry this name, at index 0 and 2; the later one supplies the address.
    const NDIlib_source_t* found = FindLastRecord(records, 5, "VANTREL a");
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->p_url_address, "second");
    // A requested name is found even without the product word.
    ASSERT_NE(FindLastRecord(records, 5, "Other"), nullptr);
    // A prefix of a listed name is no match, and an empty request does not match the record whose
    // name is null.
    EXPECT_EQ(FindLastRecord(records, 5, "VANTREL"), nullptr);
    EXPECT_EQ(FindLastRecord(records, 5, ""), nullptr);
    EXPECT_EQ(FindLastRecord(nullptr, 3, "VANTREL a"), nullptr);
}

// Discovery is due when the two names differ, whatever the times, or when the third argument has
// reached the fourth: 5 against 5 is due, 4 against 5 is not.
TEST(DiscoveryDue, RequestChangeOrTheClock) {
    EXPECT_TRUE(DiscoveryDue("", "", 0, 0));  // the first pass
    EXPECT_TRUE(DiscoveryDue("", "", 5, 5));
    EXPECT_FALSE(DiscoveryDue("", "", 4, 5));
    EXPECT_TRUE(DiscoveryDue("a", "", 4, 5));
    EXPECT_TRUE(DiscoveryDue("a", "ab", 4, 5));
    EXPECT_FALSE(DiscoveryDue("a", "a", -100, 5));
}

}  // namespace
