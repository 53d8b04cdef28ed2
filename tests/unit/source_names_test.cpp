/*
 * Checks what is read out of a source name: the camera identifier, the announced port and the
 * label shown without tags. Three functions read the same name independently, so a malformed tag
 * can yield no identifier or port and still be cut from the label. Further tables and tests cover
 * the port syntax, the word and marker search, and the conversion from UTF-8 to wide text that
 * labels need.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "common/source_names.h"
#include "common/utf8.h"
#include "tests/case_names.h"

namespace {

// Exactly 32 hex digits make a valid identifier; the rows below derive their 31 and 33 digit cases
// from this one.
const std::string LOWER_ID = "0123456789abcdef0123456789abcdef";
const std::string UPPER_ID = "0123456789ABCDEF0123456789ABCDEF";

struct NameCase {
    const char* what;
    std::string name;
    std::string identifier;
    // Zero stands for no usable port, whether the tag is missing or malformed.
    uint16_t port;
    std::wstring label;
};

class SourceNameRules : public testing::TestWithParam<NameCase> {};

TEST_P(SourceNameRules, ReadIdentifierPortAndLabel) {
    const NameCase& c = GetParam();
    EXPECT_EQ(CameraIdentifier(c.name), c.identifier) << c.what;
    EXPECT_EQ(AnnouncedPort(c.name), c.port) << c.what;
    EXPECT_EQ(SourceLabel(c.name), c.label) << c.what;
}

// A tag runs from its leading space to the next "]", and the label loses the first camera tag and
// the first port tag. "A [port:9] B [camera:...] C" thus becomes "A B C" with single blanks. The
// first camera tag settles the identifier: if it is malformed, a good second one is ignored and
// stays in the label. In "X [camera:12 Y [port:700] Z" the camera tag reaches the port tag's
// bracket, leaving "X Z", yet the port is still read as 700.
INSTANTIATE_TEST_SUITE_P(
    Names,
    SourceNameRules,
    testing::Values(
        NameCase{"camera viewport", "VANTREL - Viewport [camera:" + LOWER_ID + "]", LOWER_ID, 0, L"VANTREL - Viewport"},
        NameCase{"camera and port", "VANTREL - Viewport [camera:" + LOWER_ID + "] [port:700]", LOWER_ID, 700,
                 L"VANTREL - Viewport"},
        NameCase{"port before camera", "VANTREL - Viewport [port:700] [camera:" + LOWER_ID + "]", LOWER_ID, 700,
                 L"VANTREL - Viewport"},
        NameCase{"text around and between tags", "A [port:9] B [camera:" + UPPER_ID + "] C", UPPER_ID, 9, L"A B C"},
        NameCase{"upper-case digits kept", "X [camera:" + UPPER_ID + "]", UPPER_ID, 0, L"X"},
        NameCase{"31 digits", "X [camera:" + LOWER_ID.substr(1) + "]", "", 0, L"X"},
        NameCase{"33 digits", "X [camera:" + LOWER_ID + "a]", "", 0, L"X"},
        NameCase{"a g among the digits", "X [camera:" + LOWER_ID.substr(0, 31) + "g]", "", 0, L"X"},
        NameCase{"ends after the digits", "X [camera:" + LOWER_ID, "", 0,
                 L"X [camera:" + std::wstring(LOWER_ID.begin(), LOWER_ID.end())},
        NameCase{"first tag malformed, second good", "X [camera:zz] Y [camera:" + LOWER_ID + "]", "", 0,
                 L"X Y [camera:" + std::wstring(LOWER_ID.begin(), LOWER_ID.end()) + L"]"},
        NameCase{"camera tag without ] swallows the port tag", "X [camera:12 Y [port:700] Z", "", 700, L"X Z"},
        NameCase{"multi-byte character inside the identifier", "X [camera:" + LOWER_ID.substr(0, 30) + "\xC3\xA9]", "",
                 0, L"X"},
        NameCase{"tag needs its leading space", "X[camera:" + LOWER_ID + "]", "", 0,
                 L"X[camera:" + std::wstring(LOWER_ID.begin(), LOWER_ID.end()) + L"]"},
        NameCase{"other brackets stay", "VANTREL [main] [port:80]", "", 80, L"VANTREL [main]"},
        NameCase{"no tags", "VANTREL - Viewport", "", 0, L"VANTREL - Viewport"},
        NameCase{"empty name", "", "", 0, L""}),
    CaseNamedByWhat());

struct PortCase {
    const char* after;
    uint16_t port;
};

class PortTagValues : public testing::TestWithParam<PortCase> {};

// The text after the tag, its signs and blanks spelt out: "+ 80]" -> "plus_space_80_close".
std::string SpeltOut(const std::string& text) {
    // GoogleTest wants unique names made of letters, digits and underscores, so the signs that
    // tell "+80]" from "-80]" have to become words.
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
                // The cast matters because std::isalnum is undefined for negative char values.
                // Tabs and other control characters come out as "blank".
                words += std::isalnum(static_cast<unsigned char>(c)) ? std::string(1, c) : " blank ";
        }
    }
    // The row with no text at all still needs a name that is not empty.
    return TestNameFromText(words.empty() ? "nothing" : words);
}

TEST_P(PortTagValues, ReadsOnlyWellFormedDecimalPorts) {
    const PortCase& c = GetParam();
    EXPECT_EQ(AnnouncedPort(std::string("VANTREL [port:") + c.after), c.port) << '"' << c.after << '"';
}

// Accepted are leading whitespace, at most one plus, then decimal digits directly followed by "]",
// with a value from 1 to 65535. Leading zeros do not count towards the size, so a long run of them
// before 65535 passes, while 65536 and a number too big for 64 bits give 0. A blank after the sign
// or after the digits, a minus, or a missing bracket also gives 0.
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
    // A malformed first tag gives 0 at once; the valid one behind it is not tried.
    EXPECT_EQ(AnnouncedPort("VANTREL [port:x] [port:80]"), 0);
    EXPECT_EQ(AnnouncedPort("VANTREL [port:81] [port:80]"), 81);
}

TEST(SourceNameRules, NameContainsIsCaseSensitiveAnywhere) {
    EXPECT_TRUE(NameContains("my VANTREL source", PRODUCT_WORD));
    EXPECT_FALSE(NameContains("my Vantrel source", PRODUCT_WORD));
    EXPECT_TRUE(NameContains("x VANTREL - Viewport [camera:1", CAMERA_VIEWPORT_MARKER));
    // The marker must appear as one unbroken run, and the " 2" before the camera tag splits it.
    EXPECT_FALSE(NameContains("VANTREL - Viewport 2 [camera:1", CAMERA_VIEWPORT_MARKER));
}

TEST(Utf8ToWide, ConvertsUpToTheFirstZeroAndReplacesBadBytes) {
    EXPECT_EQ(Utf8ToWide(""), L"");
    // The literal is split because a hex escape takes every hex digit that follows: "\x9Cbe" would
    // be read as one number.
    EXPECT_EQ(Utf8ToWide("Caf\xC3\xA9 \xC3\x9C"
                         "ber"),
              L"Caf\u00e9 \u00dcber");
    EXPECT_EQ(Utf8ToWide("\xF0\x9F\x8E\xA5"),
              std::wstring({wchar_t(0xD83C), wchar_t(0xDFA5)}));  // outside the BMP: a surrogate pair
    // The explicit length 5 puts the zero and "cd" into the string, so the conversion itself has
    // to stop at the zero.
    EXPECT_EQ(Utf8ToWide(std::string("ab\0cd", 5)), L"ab");
    // 0xFF never occurs in valid UTF-8. Only the intact neighbours and the presence of U+FFFD are
    // checked, which leaves the number of replacement characters open.
    const std::wstring bad = Utf8ToWide(
        "a\xFF"
        "b");
    ASSERT_FALSE(bad.empty());
    EXPECT_EQ(bad.front(), L'a');
    EXPECT_EQ(bad.back(), L'b');
    EXPECT_NE(bad.find(L'\xFFFD'), std::wstring::npos);
}

}  // namespace
