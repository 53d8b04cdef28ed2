// Published sources: the registry lives in shared memory, so publishing and receiving in one process goes
// through the same objects a simulated host in another process would use.
#include <windows.h>

#include <algorithm>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "tests/ndi_double/listed_names.h"
#include "tests/ndi_double/ndi_double_test_support.h"

namespace {

// Names no other run in this Wine session uses.
std::string UniqueName(const char* what) {
    // The registry is shared between processes, so the process id keeps parallel runs apart and
    // the tick count keeps a later run apart from an earlier one. Two calls within one test can
    // see the same tick, so there only `what` tells the names apart.
    return std::string("Pub ") + what + " " + std::to_string(GetCurrentProcessId()) + "." +
           std::to_string(GetTickCount64()) + " (VANTREL Viewport)";
}

// Gives each test one finder and one receiver, and remembers every slot it publishes so that
// TearDown can give them back.
class DoublePublishTest : public DoubleTest {
  protected:
    void SetUp() override {
        DoubleTest::SetUp();
        finder = api.findCreate(nullptr);
        receiver = CreateReceiver();
        ASSERT_NE(finder, nullptr);
        ASSERT_NE(receiver, nullptr);
    }
    void TearDown() override {
        // The registry outlives a test, and a slot of this process counts as alive, so a
        // publication left behind would show up in later listings and use up a slot. A handle the
        // test has already unpublished is ignored here, because its slot is no longer active.
        for (int handle : handles) {
            client.unpublish(handle);
        }
        // When SetUp stopped early these handles may be null; the double then just logs the call
        // and deletes nothing.
        api.recvDestroy(receiver);
        api.findDestroy(finder);
        DoubleTest::TearDown();
    }
    int Publish(const std::string& name, const char* url, bool verbatim = false) {
        const int handle = (verbatim ? client.publishVerbatim : client.publishSource)(name.c_str(), url);
        // A refused publication returns -1 and holds no slot, so there is nothing to undo for it.
        if (handle >= 0) {
            handles.push_back(handle);
        }
        return handle;
    }
    // How the listing names a source that this machine sends as `sentName`.
    static std::string Listed(const std::string& sentName) { return ListedSourceName(ThisMachineName(), sentName); }
    // The current listing's records, as texts ("null" for a NULL pointer).
    std::vector<std::pair<std::string, std::string>> List() {
        uint32_t count = 0;
        // The records belong to the finder and last only until its next listing, so the texts are
        // copied out before returning.
        const TestSource* records = api.listSources(finder, &count);
        std::vector<std::pair<std::string, std::string>> texts;
        for (uint32_t i = 0; i < count; ++i) {
            texts.emplace_back(records[i].name ? records[i].name : "null", records[i].url ? records[i].url : "null");
        }
        return texts;
    }
    // Connects through the listing's own record, as the program does.
    bool ConnectToListed(const std::string& name) {
        uint32_t count = 0;
        const TestSource* records = api.listSources(finder, &count);
        for (uint32_t i = 0; i < count; ++i) {
            // The name is checked first because a scripted source may be listed with a NULL name.
            if (records[i].name != nullptr && name == records[i].name) {
                // The record carries the URL along with the name, and both must match the
                // publication. It is passed on before another listing replaces it; connecting
                // copies both texts.
                api.connect(receiver, &records[i]);
                return true;
            }
        }
        return false;
    }
    void* finder = nullptr;
    void* receiver = nullptr;
    std::vector<int> handles;
};

TEST_F(DoublePublishTest, PublishedSourcesFollowTheScriptedOnesAndLeaveWhenUnpublished) {
    const std::string first = UniqueName("first");
    const std::string second = UniqueName("second");
    const int a = Publish(first, "127.0.0.1:5961");
    const int b = Publish(second, nullptr);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // A handle is the slot index, and publishing takes the lowest slot that is free or whose
    // publisher is dead, so the second publication lands above the first.
    ASSERT_LT(a, b) << "a fresh registry fills its slots in order";
    const char* names[] = {"Scripted"};
    client.setSources(1, names, nullptr);

    auto listed = List();
    // At least three, not exactly three, since other processes in the same scope may publish too.
    // Scripted sources are added before published ones, which puts "Scripted" at index 0.
    ASSERT_GE(listed.size(), 3u);
    EXPECT_EQ(listed[0], std::make_pair(std::string("Scripted"), std::string("null")));
    // Keeps only this test's records but in listing order, so the comparison below also checks
    // that they come out in slot order.
    std::vector<std::pair<std::string, std::string>> ours;
    for (const auto& record : listed) {
        if (record.first == Listed(first) || record.first == Listed(second)) {
            ours.push_back(record);
        }
    }
    EXPECT_EQ(ours, (std::vector<std::pair<std::string, std::string>>{{Listed(first), "127.0.0.1:5961"},
                                                                      {Listed(second), "null"}}));

    client.unpublish(a);
    listed = List();
    for (const auto& record : listed) {
        EXPECT_NE(record.first, Listed(first));
    }
    EXPECT_EQ(std::count(listed.begin(), listed.end(), std::make_pair(Listed(second), std::string("null"))), 1);
}

struct ListedCase {
    const char* what;
    bool verbatim;
    std::string listed;
};

TEST_F(DoublePublishTest, SentNamesAreListedUnderThisMachinesNameWithReservedCharactersAsSpaces) {
    ASSERT_FALSE(ThisMachineName().empty());
    const std::string id = "0123456789abcdef0123456789ABCDEF";
    const std::string unique = UniqueName("listed");
    // Holds all nine reserved characters, while the brackets, hyphen, parentheses and dot must
    // come through unchanged.
    const std::string sent = "VANTREL - Viewport [camera:" + id + "] [port:47021] a\\b/c*d?e\"f<g>h|i " + unique;
    // The expected text is written out with its spaces, so the replacement inside Listed finds
    // nothing to change and cannot hide an error in the published name.
    const ListedCase cases[] = {
        {"as the runtime lists it", false,
         Listed("VANTREL - Viewport [camera " + id + "] [port 47021] a b c d e f g h i " + unique)},
        {"verbatim", true, sent},
    };
    for (const ListedCase& c : cases) {
        SCOPED_TRACE(c.what);
        const int handle = Publish(sent, "127.0.0.1:4", c.verbatim);
        ASSERT_GE(handle, 0);
        EXPECT_EQ(ListedNameOf(client, handle), c.listed);
        const auto listed = List();
        EXPECT_EQ(std::count(listed.begin(), listed.end(), std::make_pair(c.listed, std::string("127.0.0.1:4"))), 1);
        // Connected through the listing's record, as the program connects, the receiver gets the frames.
        const unsigned char pixel[4] = {5, 6, 7, 8};
        // Sent before the receiver connects: connecting resets its last sequence to 0, so this
        // frame with sequence 1 still counts as new.
        ASSERT_EQ(client.sendVideo(handle, 1, 1, TEST_BGRX, 4, 0.0f, pixel), 1);
        ASSERT_TRUE(ConnectToListed(c.listed));
        TestVideoFrame frame = DefaultFrame();
        ASSERT_EQ(api.capture(receiver, &frame, nullptr, nullptr, 1000), 1);
        EXPECT_EQ(ReadLe32(frame.data), 0x08070605u);
        api.freeVideo(receiver, &frame);
        client.unpublish(handle);
        // An inactive handle is refused before the buffer is looked at, so the null buffer of size
        // 0 does not matter.
        EXPECT_EQ(client.listedName(handle, nullptr, 0), -1) << "no longer a publication of this process";
    }
}

TEST_F(DoublePublishTest, RegistryRefusesTooLongTextsAndAFullTable) {
    for (const bool verbatim : {false, true}) {
        SCOPED_TRACE(verbatim ? "verbatim" : "as sent");
        EXPECT_EQ((verbatim ? client.publishVerbatim : client.publishSource)(nullptr, nullptr), -1);
        // One character over the limit for the name here and for the URL below; 255 and 127
        // characters are accepted further down.
        EXPECT_EQ(Publish(std::string(256, 'n'), nullptr, verbatim), -1);
        EXPECT_EQ(Publish("url too long", std::string(128, 'u').c_str(), verbatim), -1);
    }
    const std::string longest(255, 'n');
    EXPECT_GE(Publish(longest, std::string(127, 'u').c_str()), 0);
    // The listed form, longer than anything a publisher may send, is listed whole.
    auto listed = List();
    EXPECT_EQ(std::count(listed.begin(), listed.end(), std::make_pair(Listed(longest), std::string(127, 'u'))), 1);
    // Already includes the longest name published above, along with whatever other processes list.
    const size_t before = listed.size();
    // Starts at 1 for the longest name, so the loop itself adds taken - 1 sources. With 32 slots
    // and no other publisher, before is 1, the loop adds 31, taken ends at 32, and the sum below
    // is 32 + 1 - 1 = 32.
    int taken = 1;
    // The running number keeps the names distinct even when the tick count has not moved between
    // rounds. The first refusal ends the loop.
    while (Publish(UniqueName(std::to_string(taken).c_str()), nullptr) >= 0) {
        ++taken;
        ASSERT_LT(taken, 1000);
    }
    // Other processes of this Wine session may hold slots too; this one got the rest.
    EXPECT_GE(taken + static_cast<int>(before) - 1, 32);
    EXPECT_EQ(List().size(), before + taken - 1);
}

TEST_F(DoublePublishTest, ConnectedReceiverGetsEachNewFrameOnce) {
    const std::string name = UniqueName("frames");
    const int handle = Publish(name, "127.0.0.1:1");
    ASSERT_GE(handle, 0);
    ASSERT_TRUE(ConnectToListed(Listed(name)));

    TestVideoFrame frame = DefaultFrame();
    auto start = TestClock::now();
    EXPECT_EQ(api.capture(receiver, &frame, nullptr, nullptr, 50), 0) << "nothing sent yet";
    // The 5 ms below the timeout leave room for clock granularity.
    EXPECT_GE(MsSince(start), 45);

    // 3 x 2 BGRA with 4 bytes of padding per row, bottom-up.
    std::vector<unsigned char> pixels(32);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Gives all 32 bytes different values from 1 to 32, so a swapped row or lost padding
        // shows.
        pixels[i] = static_cast<unsigned char>(i + 1);
    }
    ASSERT_EQ(client.sendVideo(handle, 3, 2, TEST_BGRA, -16, 1.25f, pixels.data()), 1);
    frame = DefaultFrame();
    ASSERT_EQ(api.capture(receiver, &frame, nullptr, nullptr, 50), 1);
    EXPECT_EQ(frame.xres, 3);
    EXPECT_EQ(frame.yres, 2);
    EXPECT_EQ(frame.fourCC, TEST_BGRA);
    EXPECT_EQ(frame.stride, -16);
    EXPECT_EQ(frame.aspect, 1.25f);
    ASSERT_NE(frame.data, nullptr);
    // The pointer is on the last row in memory; the bytes are the sender's, in its order.
    EXPECT_EQ(std::memcmp(frame.data - 16, pixels.data(), pixels.size()), 0);
    EXPECT_EQ(client.outstandingFrames(), 1);
    api.freeVideo(receiver, &frame);
    EXPECT_EQ(client.outstandingFrames(), 0);

    frame = DefaultFrame();
    start = TestClock::now();
    EXPECT_EQ(api.capture(receiver, &frame, nullptr, nullptr, 50), 0) << "the same frame is not delivered twice";
    EXPECT_GE(MsSince(start), 45);

    // A send during a long wait ends it at once.
    frame = DefaultFrame();
    start = TestClock::now();
    // The other thread writes into `frame` by reference, so this thread must not touch it until
    // result.get() has returned.
    std::future<int> result =
        std::async(std::launch::async, [&] { return api.capture(receiver, &frame, nullptr, nullptr, 5000); });
    // Gives the capture time to start waiting; otherwise the frame might already be there and the
    // wake-up would go untested.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Marks the second frame, so that the first one delivered again would be noticed.
    pixels[0] = 0xAB;
    ASSERT_EQ(client.sendVideo(handle, 3, 2, TEST_BGRA, -16, 1.25f, pixels.data()), 1);
    ASSERT_EQ(result.get(), 1);
    EXPECT_LT(MsSince(start), 2000);
    EXPECT_EQ(frame.data[-16], 0xAB);
    api.freeVideo(receiver, &frame);

    const std::vector<std::string> lines = NdiDoubleLogLines(client);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "recv_capture_v2 receiver=R1 audio=null metadata=null timeout=50 reset=1 -> 1 frame=1"),
              lines.end());
    // This is the second frame delivered, although a capture timed out in between: timeouts take
    // no frame number.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "recv_free_video_v2 receiver=R1 frame=2"), lines.end());
}

TEST_F(DoublePublishTest, OnlyTheExactListedNameAndUrlReceivePublishedFrames) {
    const std::string name = UniqueName("exact");
    const std::string listed = Listed(name);
    const int handle = Publish(name, "127.0.0.1:2");
    ASSERT_GE(handle, 0);
    const unsigned char pixel[4] = {1, 2, 3, 4};
    ASSERT_EQ(client.sendVideo(handle, 1, 1, TEST_BGRX, 4, 0.0f, pixel), 1);
    // Three near misses: no URL, which matches only a source published without one; a different
    // URL; and the sent name without the machine name around it.
    const TestSource others[] = {
        {listed.c_str(), nullptr}, {listed.c_str(), "127.0.0.1:3"}, {name.c_str(), "127.0.0.1:2"}};
    for (const TestSource& other : others) {
        SCOPED_TRACE(other.name);
        api.connect(receiver, &other);
        TestVideoFrame frame = DefaultFrame();
        EXPECT_EQ(api.capture(receiver, &frame, nullptr, nullptr, 50), 0);
    }
    const TestSource same = {listed.c_str(), "127.0.0.1:2"};
    // Connecting again resets the sequence, so the frame sent before the failed attempts is still
    // delivered.
    api.connect(receiver, &same);
    TestVideoFrame frame = DefaultFrame();
    ASSERT_EQ(api.capture(receiver, &frame, nullptr, nullptr, 50), 1);
    EXPECT_EQ(ReadLe32(frame.data), 0x04030201u);
    api.freeVideo(receiver, &frame);

    // After an unpublish the receiver just waits.
    client.unpublish(handle);
    frame = DefaultFrame();
    EXPECT_EQ(api.capture(receiver, &frame, nullptr, nullptr, 50), 0);
}

TEST_F(DoublePublishTest, FramesGrowUpToTheLargestTheProgramAccepts) {
    const std::string name = UniqueName("grow");
    const int handle = Publish(name, nullptr);
    ASSERT_GE(handle, 0);
    ASSERT_TRUE(ConnectToListed(Listed(name)));
    // The sizes must rise: 1,024, then 1,638,400, then 268,435,456 bytes. Each exceeds the
    // capacity so far, so the publisher makes a new mapping under a new generation and the
    // receiver has to drop its old view.
    for (int side : {16, 640, 8192}) {
        SCOPED_TRACE(side);
        const size_t stride = 4 * static_cast<size_t>(side);
        std::vector<unsigned char> pixels(stride * side);
        // Marks the first and last byte of every row, so a short or shifted copy shows.
        for (int y = 0; y < side; ++y) {
            // Values wrap at 256: row 300 gets 44 here and 2100 % 256 = 52 at its end.
            // Neighbouring rows always differ, so a shift by one row is caught.
            pixels[y * stride] = static_cast<unsigned char>(y);
            pixels[y * stride + stride - 1] = static_cast<unsigned char>(y * 7);
        }
        ASSERT_EQ(client.sendVideo(handle, side, side, TEST_BGRX, static_cast<int>(stride), 0.0f, pixels.data()), 1);
        TestVideoFrame frame = DefaultFrame();
        ASSERT_EQ(api.capture(receiver, &frame, nullptr, nullptr, 1000), 1);
        ASSERT_EQ(frame.xres, side);
        ASSERT_NE(frame.data, nullptr);
        // Counted and checked once, because a broken copy could otherwise report up to 16,384
        // failures at the largest size.
        int wrong = 0;
        for (int y = 0; y < side; ++y) {
            wrong += frame.data[y * stride] != pixels[y * stride];
            wrong += frame.data[y * stride + stride - 1] != pixels[y * stride + stride - 1];
        }
        EXPECT_EQ(wrong, 0);
        api.freeVideo(receiver, &frame);
    }
}

TEST_F(DoublePublishTest, SourceOfAnotherProcessIsReceivedAndForgottenWhenThatProcessEnds) {
    const std::string name = UniqueName("child");
    // The quotes keep the name, which contains spaces, as one argument. The child sends a 2 x 2
    // frame of pixel 80C0FFEE and stays alive for 1500 ms after that.
    std::wstring command = L"\"" + ExecutableFolder() + L"ndi_double_publisher.exe\" \"" +
                           std::wstring(name.begin(), name.end()) + L"\" 80C0FFEE 1500";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // CreateProcessW may write to the command line, so it gets the string's own mutable buffer.
    ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    CloseHandle(process.hThread);

    bool listed = false;
    // The child needs time to start and publish, so the listing is polled for up to a second,
    // connecting as soon as the name appears.
    for (const auto start = TestClock::now(); !listed && MsSince(start) < 1000;) {
        listed = ConnectToListed(Listed(name));
        if (!listed) {
            Sleep(10);
        }
    }
    ASSERT_TRUE(listed);
    TestVideoFrame frame = DefaultFrame();
    // The source can be listed before its frame is sent; the timeout covers that gap.
    ASSERT_EQ(api.capture(receiver, &frame, nullptr, nullptr, 1000), 1);
    EXPECT_EQ(frame.xres, 2);
    // With 8 bytes per row, offset 12 is row 1, pixel 1: the last pixel of the frame.
    EXPECT_EQ(ReadLe32(frame.data + 12), 0x80C0FFEEu);
    api.freeVideo(receiver, &frame);

    ASSERT_EQ(WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0);
    // Starts at a value that is not success, so a failed query cannot pass for exit code 0.
    DWORD code = 99;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    EXPECT_EQ(code, 0u);
    // The child never unpublished, so its slot is still marked used; the listing leaves it out
    // because its process has ended.
    for (const auto& record : List()) {
        EXPECT_NE(record.first, Listed(name));
    }
}

}  // namespace
