/*
 * Checks the command-line parser and the name helpers without starting a host. Accepted command
 * lines go through Parse, which reports the parser's message on failure, and the tests then
 * compare the resulting fields. Refused ones call ParseSimOptions directly and require a message
 * as well. The expected names, ports and sizes are written out, so a changed default has to be
 * changed here too.
 */
#include "tests/sim_host/sim_options.h"

#include <gtest/gtest.h>

namespace {

// Repeats the parser's default camera identifier, which is private to its own source file.
const std::string FIRST_ID = "5e1f0c0ffee0c0de5e1f0c0ffee0c001";

// Uses EXPECT because a gtest ASSERT cannot stand in a function that returns a value. After a
// failed parse the test therefore goes on with partly filled options.
SimOptions Parse(const std::vector<std::wstring>& args) {
    SimOptions options;
    std::string error;
    EXPECT_TRUE(ParseSimOptions(args, options, error)) << error;
    return options;
}

TEST(SimOptions, NoArgumentsPublishOneCameraViewportWithItsPortAt720p60) {
    const SimOptions options = Parse({});
    // ASSERT, because the lines below index into the list.
    ASSERT_EQ(options.sources.size(), 1u);
    EXPECT_EQ(options.sources[0].name, "VANTREL - Viewport [camera:" + FIRST_ID + "] [port:47000]");
    EXPECT_EQ(options.sources[0].url, "127.0.0.1:5961");
    EXPECT_EQ(options.sources[0].cameraId, FIRST_ID);
    EXPECT_EQ(options.sources[0].port, 47000);
    EXPECT_EQ(options.width, 1280);
    EXPECT_EQ(options.height, 720);
    EXPECT_EQ(options.fps, 60.0);
    EXPECT_EQ(options.fourCC, FOURCC_BGRX);
    EXPECT_EQ(FrameStride(options), 1280 * 4);
    EXPECT_FALSE(options.solid);
    EXPECT_TRUE(options.mailslot);
    EXPECT_TRUE(options.udp);
    EXPECT_FALSE(options.verbatim);
    EXPECT_EQ(options.durationSeconds, 0.0);
}

TEST(SimOptions, ShorthandViewportsGetTheirOwnCamerasNumbersAndUrls) {
    const SimOptions options = Parse({L"--viewports=3", L"--port=47010", L"--camera=0123456789ABCDEF0123456789abcdfe"});
    ASSERT_EQ(options.sources.size(), 3u);
    // The mixed case of the given identifier survives; only the last two digits are rewritten,
    // here from fe to ff and then 00.
    EXPECT_EQ(options.sources[0].name, "VANTREL - Viewport [camera:0123456789ABCDEF0123456789abcdfe] [port:47010]");
    EXPECT_EQ(options.sources[1].name, "VANTREL - Viewport [camera:0123456789ABCDEF0123456789abcdff] 2 [port:47010]");
    // The counter wraps within the last two digits.
    EXPECT_EQ(options.sources[2].cameraId, "0123456789ABCDEF0123456789abcd00");
    EXPECT_EQ(options.sources[2].url, "127.0.0.1:5963");
}

// Port 0 and --no-camera drop both tags, and the first viewport has no number, so the bare name
// remains.
TEST(SimOptions, TagsCanBeLeftOut) {
    const SimOptions options = Parse({L"--no-camera", L"--port=0"});
    ASSERT_EQ(options.sources.size(), 1u);
    EXPECT_EQ(options.sources[0].name, "VANTREL - Viewport");
    EXPECT_EQ(options.sources[0].cameraId, "");
    EXPECT_EQ(options.sources[0].port, 0);
}

TEST(SimOptions, NamedSourcesReplaceTheShorthandUnlessViewportsAreAskedFor) {
    const SimOptions named = Parse({L"--source=B VANTREL [camera:" + std::wstring(32, L'a') + L"] [port:600]",
                                    L"--url=10.0.0.5:5961", L"--source=A VANTREL Preview", L"--verbatim"});
    ASSERT_EQ(named.sources.size(), 2u);
    EXPECT_EQ(named.sources[0].cameraId, std::string(32, 'a'));
    EXPECT_EQ(named.sources[0].port, 600);
    EXPECT_EQ(named.sources[0].url, "10.0.0.5:5961");
    EXPECT_EQ(named.sources[1].name, "A VANTREL Preview");
    EXPECT_EQ(named.sources[1].cameraId, "");
    // The default port counts list positions: index 1 gives 5961 + 1, although the first source
    // has its own URL.
    EXPECT_EQ(named.sources[1].url, "127.0.0.1:5962");
    EXPECT_TRUE(named.verbatim);

    const SimOptions both = Parse({L"--source=Other VANTREL", L"--viewports=1"});
    ASSERT_EQ(both.sources.size(), 2u);
    // The shorthand viewport comes first even though --source was given before --viewports.
    EXPECT_EQ(both.sources[0].cameraId, FIRST_ID);
    EXPECT_EQ(both.sources[1].name, "Other VANTREL");
}

TEST(SimOptions, PictureOptions) {
    const SimOptions options = Parse(
        {L"--size=1920x1080", L"--fps=30", L"--format=BGRA", L"--pad=12", L"--aspect=1.5", L"--solid=FF8000,00ff00"});
    EXPECT_EQ(options.width, 1920);
    EXPECT_EQ(options.height, 1080);
    EXPECT_EQ(options.fps, 30.0);
    EXPECT_EQ(options.fourCC, FOURCC_BGRA);
    EXPECT_EQ(FrameStride(options), 1920 * 4 + 12);
    EXPECT_EQ(options.aspect, 1.5f);
    ASSERT_TRUE(options.solid);
    // Hex digits are read in either case.
    EXPECT_EQ(options.solidColours, (std::vector<uint32_t>{0xFF8000, 0x00FF00}));
    EXPECT_FALSE(options.lower);
    const SimOptions split = Parse({L"--solid=000000", L"--lower=ABCDEF"});
    EXPECT_TRUE(split.lower);
    EXPECT_EQ(split.lowerColour, 0xABCDEFu);

    // "UYVY" has four characters and is packed byte by byte; the longer 0x text goes through the
    // number path.
    EXPECT_EQ(Parse({L"--format=UYVY"}).fourCC, 0x59565955u);
    EXPECT_EQ(Parse({L"--format=0x12345678"}).fourCC, 0x12345678u);
    EXPECT_EQ(FrameStride(Parse({L"--stride=-5120"})), -5120);
    // 200 bytes is only half of what 100 pixels need, yet the parser must let it through.
    EXPECT_EQ(FrameStride(Parse({L"--size=100x10", L"--stride=200"})), 200);
}

TEST(SimOptions, TimingAndListeningOptions) {
    const SimOptions options = Parse({L"--duration=5", L"--stop-after=1.5", L"--unpublish-after=3", L"--no-mailslot",
                                      L"--no-udp", L"--log=C:\\x y\\log.txt", L"--quiet"});
    EXPECT_EQ(options.durationSeconds, 5.0);
    EXPECT_EQ(options.stopAfterSeconds, 1.5);
    EXPECT_EQ(options.unpublishAfterSeconds, 3.0);
    EXPECT_FALSE(options.mailslot);
    EXPECT_FALSE(options.udp);
    // The space in the path survives because each argument arrives already split.
    EXPECT_EQ(options.logPath, L"C:\\x y\\log.txt");
    EXPECT_TRUE(options.quiet);
}

TEST(SimOptions, RefusesWhatItCannotUse) {
    // Most rows fail inside the argument loop. "--stride=8 --pad=4" and the lone --lower are valid
    // one by one and fail only in the checks after it. "--size=0x720" is read as width 0, not as a
    // hex number, and "--lower=1,2" fails because "1" is not six digits long.
    const std::vector<std::vector<std::wstring>> cases = {
        {L"--bogus"},
        {L"--size=1280"},
        {L"--size=0x720"},
        {L"--solid=GG0000"},
        {L"--solid=FFF"},
        {L"--url=1.2.3.4:5"},
        {L"--camera=abc"},
        {L"--port=65536"},
        {L"--fps=0"},
        {L"--stride=8", L"--pad=4"},
        {L"--stride=0"},
        {L"--viewports=x"},
        {L"--duration=-1"},
        {L"--lower=00FF00"},
        {L"--solid=000000", L"--lower=1,2"},
    };
    for (const auto& args : cases) {
        // Fresh options for each case, so nothing set by an earlier row can decide a later one.
        SimOptions options;
        std::string error;
        EXPECT_FALSE(ParseSimOptions(args, options, error)) << std::string(args[0].begin(), args[0].end());
        EXPECT_FALSE(error.empty());
    }
}

TEST(SimOptions, NameTagsAreReadLikeTheHostWritesThem) {
    const std::string id(32, 'C');
    EXPECT_EQ(NameCameraId("X [camera:" + id + "]"), id);
    // With 33 digits the character after the 32nd is '0' instead of the bracket, so the identifier
    // is refused rather than cut short.
    EXPECT_EQ(NameCameraId("X [camera:" + id + "0]"), "");
    // The length is right here; only the last digit, 'g', is wrong.
    EXPECT_EQ(NameCameraId("X [camera:" + std::string(31, 'c') + "g]"), "");
    EXPECT_EQ(NameCameraId("X [camera:" + id), "");
    EXPECT_EQ(NamePort("X [port:47000]"), 47000);
    EXPECT_EQ(NamePort("X [port:0]"), 0);
    // Refused by the range check; cut to 16 bits it would have come out as port 4464.
    EXPECT_EQ(NamePort("X [port:70000]"), 0);
    EXPECT_EQ(NamePort("X [port:47000"), 0);
    EXPECT_EQ(ViewportName(1, "", 0), "VANTREL - Viewport 2");
}

}  // namespace
