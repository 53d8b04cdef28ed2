// Generated names and URLs, well-formed and broken, against invariants derived from the naming rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "camera/camera_control.h"
#include "common/source_names.h"

namespace {

// Builds 100,000 random names and URLs from one seeded generator and checks what the parsing
// functions return for them. The pieces are whole tags, fragments of tags and stray bytes, so
// well-formed input and near misses both turn up. Identifiers, labels, mailslot paths and URL
// hosts are held to properties of the input text, while ports are compared with a second parser
// written here. Running totals show at the end that enough names really carried an identifier or a
// port.
const char* const PIECES[] = {
    "VANTREL",    " - Viewport", "VANTREL - Viewport",
    " [camera:",  " [camera",    "[camera:",
    " [camera ",  " [port ",     "[port ",
    " [port:",    " [port",      "]",
    "]]",         "[",           " ",
    "+",          "-",           "\t",
    "\xC3\xA9",   "\xFF",        "\xE2\x82",
    "://",        ":",           ",",
    "/",          "127.0.0.1",   "[::1]",
    "host.local",
};

const char HEX[] = "0123456789abcdefABCDEF";

// One random engine feeds every method, so adding, removing or reordering a draw changes all the
// names and URLs that follow.
class NameGenerator {
  public:
    explicit NameGenerator(unsigned seed) : random_(seed) {}

    std::string Name() {
        std::string name;
        const int parts = Below(9);
        for (int i = 0; i < parts; ++i) {
            switch (Below(8)) {
                case 0:
                    // One tag in six gets 28 to 35 digits instead of 32, and one in five lacks its
                    // closing bracket.
                    name += (Below(2) ? " [camera:" : " [camera ") + HexDigits(Below(6) == 0 ? 28 + Below(8) : 32) +
                            (Below(5) ? "]" : "");
                    break;
                case 1:
                    name += (Below(2) ? " [port:" : " [port ") + Spaces() + (Below(4) == 0 ? "+" : "") + Digits() +
                            (Below(5) ? "]" : "");
                    break;
                case 2:
                    name.push_back(static_cast<char>(Below(256)));  // any byte, zero included
                    break;
                default:
                    name += PIECES[Below(sizeof(PIECES) / sizeof(PIECES[0]))];
            }
        }
        return name;
    }

    std::string Url() {
        std::string url;
        const int parts = Below(6);
        for (int i = 0; i < parts; ++i) {
            // The one-character string keeps a zero byte, which appending as a C string would
            // drop.
            url += Below(3) == 0 ? std::string(1, static_cast<char>(Below(256)))
                                 : PIECES[Below(sizeof(PIECES) / sizeof(PIECES[0]))];
        }
        return url;
    }

  private:
    // Gives 0 to n - 1, so n must be positive.
    int Below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

    std::string HexDigits(int count) {
        std::string digits;
        for (int i = 0; i < count; ++i) {
            // An occasional 'g' spoils an identifier of the right length. The 22 leaves out the
            // array's terminating zero.
            digits += Below(40) == 0 ? 'g' : HEX[Below(22)];
        }
        return digits;
    }

    std::string Digits() {
        switch (Below(5)) {
            case 0:
                // Up to 29 leading zeros must not change the value, and numbers from 65536 to
                // 69999 lie just past the port range.
                return std::string(static_cast<size_t>(Below(30)), '0') + std::to_string(Below(70000));
            case 1:
                // One digit repeated up to 40 times, far more than an integer type holds.
                return std::string(static_cast<size_t>(1 + Below(40)), static_cast<char>('0' + Below(10)));
            case 2:
                return "";
            default:
                return std::to_string(Below(70000));
        }
    }

    std::string Spaces() {
        static const char spaces[] = " \t\n\v\f\r";
        std::string text;
        for (int n = Below(4) == 0 ? Below(4) : 0; n > 0; --n) {
            text += spaces[Below(6)];
        }
        return text;
    }

    std::mt19937 random_;
};

// The first tag in either form, as the host writes it or as NDI lists it, found on its own.
size_t FirstTag(const std::string& name, const char* written, const char* listed) {
    const size_t a = name.find(written);
    const size_t b = name.find(listed);
    // The smaller of the two positions, or npos only when neither form occurs.
    return a == std::string::npos ? b : b == std::string::npos ? a : a < b ? a : b;
}

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The port the first port tag announces, read independently: a run of digits after optional blanks and sign.
uint32_t ExpectedPort(const std::string& name) {
    const size_t tag = FirstTag(name, " [port:", " [port ");
    if (tag == std::string::npos) {
        return 0;
    }
    // Both spellings of the opening are 7 characters long.
    size_t i = tag + 7;
    while (i < name.size() && name[i] != '\0' && std::string(" \t\n\v\f\r").find(name[i]) != std::string::npos) {
        ++i;
    }
    if (i < name.size() && name[i] == '+') {
        ++i;
    }
    const size_t digitsStart = i;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9') {
        ++i;
    }
    // At least one digit is needed, with the bracket directly after the last.
    if (i == digitsStart || i >= name.size() || name[i] != ']') {
        return 0;
    }
    std::string digits = name.substr(digitsStart, i - digitsStart);
    // When all digits are zeros the search gives npos; the minimum turns that into the full length
    // and leaves an empty string.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    // Five digits at most keep std::stoul from throwing on a long run.
    if (digits.empty() || digits.size() > 5) {
        return 0;
    }
    const uint32_t value = static_cast<uint32_t>(std::stoul(digits));
    return value <= 65535 ? value : 0;
}

TEST(NameRulesFuzz, InvariantsHoldOnGeneratedNamesAndUrls) {
    const unsigned seed = 0x5eed2026;
    std::printf("name fuzz seed %u\n", seed);
    NameGenerator generate(seed);
    int identifiers = 0, ports = 0, hosts = 0;
    for (int i = 0; i < 100000; ++i) {
        const std::string name = generate.Name();
        SCOPED_TRACE(testing::Message() << "case " << i);

        const std::string id = CameraIdentifier(name);
        const size_t tag = FirstTag(name, " [camera:", " [camera ");
        if (!id.empty()) {
            ++identifiers;
            ASSERT_EQ(id.size(), 32u);
            ASSERT_NE(tag, std::string::npos);
            // Either opening takes 9 characters, so the digits fill tag + 9 to tag + 40 and the
            // bracket stands at tag + 41.
            ASSERT_EQ(name.compare(tag + 9, 32, id), 0) << "taken from the first tag";
            ASSERT_EQ(name[tag + 41], ']');
            for (char c : id) {
                ASSERT_TRUE(IsHex(c));
            }
        } else if (tag != std::string::npos && name.size() >= tag + 42 && name[tag + 41] == ']') {
            // The opposite direction: with the bracket in the right place, an empty result is
            // allowed only if one of the 32 characters is not a hex digit.
            bool allHex = true;
            for (size_t k = tag + 9; k < tag + 41; ++k) {
                allHex = allHex && IsHex(name[k]);
            }
            ASSERT_FALSE(allHex) << "a well-formed first tag was missed";
        }

        const uint16_t port = AnnouncedPort(name);
        ASSERT_EQ(port, ExpectedPort(name));
        ports += port != 0;

        // Labels never gain bytes, and a name without tags keeps them all.
        const std::string label = StripSourceTags(name);
        ASSERT_LE(label.size(), name.size());
        if (tag == std::string::npos && FirstTag(name, " [port:", " [port ") == std::string::npos) {
            ASSERT_EQ(label, name);
        }

        const std::wstring path = CameraMailslotPath(name);
        // A path needs both an identifier and the viewport text somewhere in the name.
        ASSERT_EQ(path.empty(), id.empty() || name.find("VANTREL - Viewport") == std::string::npos);

        const std::string url = generate.Url();
        const std::string host = CameraUdpHost(url);
        const size_t scheme = url.find("://");
        const size_t from = scheme == std::string::npos ? 0 : scheme + 3;
        ASSERT_EQ(url.compare(from, host.size(), host), 0) << "the host starts after the first scheme separator";
        ASSERT_EQ(host.find_first_of(":,/"), std::string::npos);
        const size_t after = from + host.size();
        // With the two checks before it, this fixes the host exactly: it runs up to the first
        // delimiter or the end. For "[::1]" it must be "[".
        ASSERT_TRUE(after == url.size() || std::string(":,/").find(url[after]) != std::string::npos);
        hosts += !host.empty();
    }
    std::printf("%d identifiers, %d ports, %d non-empty hosts\n", identifiers, ports, hosts);
    // Without these minimums, a generator that stopped producing valid tags would let the checks
    // above pass on almost nothing.
    EXPECT_GT(identifiers, 1000);
    EXPECT_GT(ports, 1000);
}

}  // namespace
