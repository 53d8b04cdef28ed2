/*
 * Checks how source names are read: the camera identifier, the announced port and the label shown
 * for them, plus marker searches and the conversion from UTF-8 to wide text. The main cases run in
 * two forms, with colons as the host writes them and with the spaces the NDI runtime lists
 * instead, and both must read alike. Identifier, port and label are each taken from the same full
 * name by separate calls, so a malformed tag of one kind need not spoil the other. Tables of cases
 * drive most of it, and the single tests cover mixed forms and conversions.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "common/source_names.h"
#include "common/utf8.h"
#include "tests/case_names.h"
#include "tests/ndi_double/listed_names.h"
#include "tests/test_support.h"

namespace {

// Exactly 32 hexadecimal digits, the only length accepted as an identifier; the cases below cut or
// extend these to break the rule.
const std::string LOWER_ID = "0123456789abcdef0123456789abcdef";
const std::string UPPER_ID = "0123456789ABCDEF0123456789ABCDEF";

// An empty identifier or a port of 0 means that the name announces none. The label is given in the
// host's form and must be ASCII, since the test widens it with WidenAscii.
struct NameCase {
    const char* what;
    std::string name;
    std::string identifier;
    uint16_t port;
    std::string label;
};

class SourceNameRules : public testing::TestWithParam<NameCase> {};

// Each name as the host writes it and as the NDI runtime lists it: the same reading, and the same label but for
// the colons that the runtime turned into spaces.
TEST_P(SourceNameRules, ReadIdentifierPortAndLabelInBothForms) {
    const NameCase& c = GetParam();
    for (const bool listed : {false, true}) {
        const std::string name = listed ? WithReservedCharactersAsSpaces(c.name) : c.name;
        // The label is converted too, because a tag that is not removed stays in it with its
        // colon, as in "ends after the digits".
        const std::string label = listed ? WithReservedCharactersAsSpaces(c.label) : c.label;
        EXPECT_EQ(CameraIdentifier(name), c.identifier) << c.what << ": " << name;
        EXPECT_EQ(AnnouncedPort(name), c.port) << c.what << ": " << name;
        EXPECT_EQ(SourceLabel(name), WidenAscii(label)) << c.what << ": " << name;
    }
}

// A tag starts with a space and its bracket and runs to the next ']'. The label loses that whole
// stretch even if its content is malformed; without a ']' nothing is removed. In "X [camera:12 Y
// [port:700] Z" the camera tag ends at the port's ']', leaving "X Z", yet the port is still read
// as 700. A malformed first tag hides a good second one, which then stays in the label. The
// multi-byte case has 30 digits and 2 more bytes, so its length of 32 is right and only the digit
// check can reject it.
INSTANTIATE_TEST_SUITE_P(
    Names,
    SourceNameRules,
    testing::Values(
        NameCase{"camera viewport", "VANTREL - Viewport [camera:" + LOWER_ID + "]", LOWER_ID, 0, "VANTREL - Viewport"},
        NameCase{"camera and port", "VANTREL - Viewport [camera:" + LOWER_ID + "] [port:700]", LOWER_ID, 700,
                 "VANTREL - Viewport"},
        NameCase{"port before camera", "VANTREL - Viewport [port:700] [camera:" + LOWER_ID + "]", LOWER_ID, 700,
                 "VANTREL - Viewport"},
        NameCase{"machine name around the tags", "VM (VANTREL - Viewport [camera:" + LOWER_ID + "] [port:47021])",
                 LOWER_ID, 47021, "VM (VANTREL - Viewport)"},
        NameCase{"text around and between tags", "A [port:9] B [camera:" + UPPER_ID + "] C", UPPER_ID, 9, "A B C"},
        NameCase{"upper-case digits kept", "X [camera:" + UPPER_ID + "]", UPPER_ID, 0, "X"},
        NameCase{"31 digits", "X [camera:" + LOWER_ID.substr(1) + "]", "", 0, "X"},
        NameCase{"33 digits", "X [camera:" + LOWER_ID + "a]", "", 0, "X"},
        NameCase{"a g among the digits", "X [camera:" + LOWER_ID.substr(0, 31) + "g]", "", 0, "X"},
        NameCase{"ends after the digits", "X [camera:" + LOWER_ID, "", 0, "X [camera:" + LOWER_ID},
        NameCase{"first tag malformed, second good", "X [camera:zz] Y [camera:" + LOWER_ID + "]", "", 0,
                 "X Y [camera:" + LOWER_ID + "]"},
        NameCase{"camera tag without ] swallows the port tag", "X [camera:12 Y [port:700] Z", "", 700, "X Z"},
        NameCase{"multi-byte character inside the identifier", "X [camera:" + LOWER_ID.substr(0, 30) + "\xC3\xA9]", "",
                 0, "X"},
        NameCase{"tag needs its leading space", "X[camera:" + LOWER_ID + "]", "", 0, "X[camera:" + LOWER_ID + "]"},
        NameCase{"other brackets stay", "VANTREL [main] [port:80]", "", 80, "VANTREL [main]"},
        NameCase{"no tags", "VANTREL - Viewport", "", 0, "VANTREL - Viewport"},
        NameCase{"empty name", "", "", 0, ""}),
    CaseNamedByWhat());

// Names that mix the two forms: whichever comes first is the tag.
TEST(SourceNameRules, TheFirstTagOfEitherFormCounts) {
    EXPECT_EQ(CameraIdentifier("X [camera zz] [camera:" + LOWER_ID + "]"), "");
    EXPECT_EQ(CameraIdentifier("X [camera:zz] [camera " + LOWER_ID + "]"), "");
    EXPECT_EQ(CameraIdentifier("X [camera " + UPPER_ID + "] [camera:" + LOWER_ID + "]"), UPPER_ID);
    EXPECT_EQ(CameraIdentifier("X [camera:" + UPPER_ID + "] [camera " + LOWER_ID + "]"), UPPER_ID);
    EXPECT_EQ(AnnouncedPort("VANTREL [port x] [port:80]"), 0);
    EXPECT_EQ(AnnouncedPort("VANTREL [port:x] [port 80]"), 0);
    EXPECT_EQ(AnnouncedPort("VANTREL [port 81] [port:80]"), 81);
    EXPECT_EQ(AnnouncedPort("VANTREL [port:81] [port 80]"), 81);
    // One camera tag and one port tag are removed, the first of each in either form; later ones
    // remain as text.
    EXPECT_EQ(SourceLabel("A [camera " + LOWER_ID + "] B [port:9] C [camera:x] D [port 1]"),
              L"A B C [camera:x] D [port 1]");
}

// The text includes the closing bracket, so that a case can leave it out.
struct PortCase {
    const char* after;
    uint16_t port;
};

class PortTagValues : public testing::TestWithParam<PortCase> {};

// The text after the tag, its signs and blanks spelt out: "+ 80]" -> "plus_space_80_close".
std::string SpeltOut(const std::string& text) {
    std::string words;
    for (const char c : text) {
        switch (c) {
            case '+':
                words += " plus ";
                break;
            case '-':
                words += " minus ";
                break;
            case ']':
                words += " close ";
                break;
            case ' ':
                words += " space ";
                break;
            default:
                // The cast matters because std::isalnum is undefined for a negative char other
                // than EOF.
                words += std::isalnum(static_cast<unsigned char>(c)) ? std::string(1, c) : " blank ";
        }
    }
    // GoogleTest needs a non-empty, unique name for each parameter, so the case with no text gets
    // a word of its own.
    return TestNameFromText(words.empty() ? "nothing" : words);
}

TEST_P(PortTagValues, ReadsOnlyWellFormedDecimalPortsAfterEitherForm) {
    const PortCase& c = GetParam();
    EXPECT_EQ(AnnouncedPort(std::string("VANTREL [port:") + c.after), c.port) << '"' << c.after << '"';
    EXPECT_EQ(AnnouncedPort(std::string("VANTREL [port ") + c.after), c.port) << '"' << c.after << '"';
}

// Accepted are leading blanks, then at most one '+', then decimal digits right up to ']', with a
// value from 1 to 65535. Leading zeros do not count against the length, so the long "...065535]"
// is valid, while the row of nines exceeds even 64 bits and must still give 0. A blank after the
// sign or after the digits spoils the tag, as does a missing bracket.
INSTANTIATE_TEST_SUITE_P(Ports,
                         PortTagValues,
                         testing::Values(PortCase{"80]", 80},
                                         PortCase{"+80]", 80},
                                         PortCase{" 80]", 80},
                                         PortCase{"\t\n\v\f\r +80]", 80},
                                         PortCase{"080]", 80},
                                         PortCase{"0000000000000000000000065535]", 65535},
                                         PortCase{"65535]", 65535},
                                         PortCase{"1]", 1},
                                         PortCase{"65536]", 0},
                                         PortCase{"99999999999999999999999]", 0},
                                         PortCase{"0]", 0},
                                         PortCase{"-80]", 0},
                                         PortCase{"++80]", 0},
                                         PortCase{"+-80]", 0},
                                         PortCase{"]", 0},
                                         PortCase{"80 ]", 0},
                                         PortCase{"+ 80]", 0},
                                         PortCase{"80", 0},
                                         PortCase{"0x50]", 0},
                                         PortCase{"8a]", 0},
                                         PortCase{"", 0}),
                         [](const testing::TestParamInfo<PortCase>& info) { return SpeltOut(info.param.after); });

TEST(SourceNameRules, OnlyTheFirstPortTagCounts) {
    EXPECT_EQ(AnnouncedPort("VANTREL [port:x] [port:80]"), 0);
    EXPECT_EQ(AnnouncedPort("VANTREL [port:81] [port:80]"), 81);
}

TEST(SourceNameRules, NameContainsIsCaseSensitiveAnywhere) {
    EXPECT_TRUE(NameContains("my VANTREL source", PRODUCT_WORD));
    EXPECT_FALSE(NameContains("my Vantrel source", PRODUCT_WORD));
    EXPECT_TRUE(NameContains("x VANTREL - Viewport [camera:1", CAMERA_VIEWPORT_MARKER));
    EXPECT_FALSE(NameContains("VANTREL - Viewport 2 [camera:1", CAMERA_VIEWPORT_MARKER));
    // With the group of markers, either form is enough for a match, but each must occur exactly:
    // the doubled space below fails.
    EXPECT_TRUE(NameContains("VM (VANTREL - Viewport [camera 1", CAMERA_VIEWPORT_MARKERS));
    EXPECT_TRUE(NameContains("VM (VANTREL - Viewport [camera:1", CAMERA_VIEWPORT_MARKERS));
    EXPECT_FALSE(NameContains("VM (VANTREL - Viewport  [camera 1", CAMERA_VIEWPORT_MARKERS));
    EXPECT_FALSE(NameContains("VM (vantrel - viewport [camera 1", CAMERA_VIEWPORT_MARKERS));
}

TEST(Utf8ToWide, ConvertsUpToTheFirstZeroAndReplacesBadBytes) {
    EXPECT_EQ(Utf8ToWide(""), L"");
    // The literal is split because a hex escape takes every hex digit that follows; "\x9C" would
    // otherwise swallow the "be" of "ber".
    EXPECT_EQ(Utf8ToWide("Caf\xC3\xA9 \xC3\x9C"
                         "ber"),
              L"Caf\u00e9 \u00dcber");
    // These four bytes encode U+1F3A5. Less 0x10000 that is 0xF3A5, whose upper bits give 0xD800 +
    // 0x3C and whose low ten bits give 0xDC00 + 0x3A5.
    EXPECT_EQ(Utf8ToWide("\xF0\x9F\x8E\xA5"),
              std::wstring({wchar_t(0xD83C), wchar_t(0xDFA5)}));  // outside the BMP: a surrogate pair
    // The explicit length of 5 puts the zero and "cd" into the string; built from the literal
    // alone it would already end at "ab".
    EXPECT_EQ(Utf8ToWide(std::string("ab\0cd", 5)), L"ab");
    const std::wstring bad = Utf8ToWide(
        "a\xFF"
        "b");
    // Checked before front() and back(), which are undefined on an empty string. The text around
    // the bad byte must survive, with U+FFFD somewhere in the result; how many replacements appear
    // is left open.
    ASSERT_FALSE(bad.empty());
    EXPECT_EQ(bad.front(), L'a');
    EXPECT_EQ(bad.back(), L'b');
    EXPECT_NE(bad.find(L'\xFFFD'), std::wstring::npos);
}

}  // namespace
