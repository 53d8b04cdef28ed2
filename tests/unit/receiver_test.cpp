// The receiver's worker against the runtime double: start-up, discovery, choice, capture and every way it ends.
#include <atomic>
#include <cmath>

#include "tests/case_names.h"
#include "tests/unit/host_source_names.h"
#include "tests/unit/receiver_fixture.h"

namespace {

using ReceiverLifecycle = ReceiverWithDouble;
using ReceiverDiscovery = ReceiverWithDouble;
using ReceiverCapture = ReceiverWithDouble;
using ReceiverEnds = ReceiverWithDouble;

// The fixture constructs the receiver without starting it, so these are the values a Receiver
// holds before a worker exists. The first status is already set, so a caller can show it straight
// away.
TEST_F(ReceiverLifecycle, SnapshotBeforeAnyPublishHoldsTheInitialState) {
    const ReceiverState state = receiver.Snapshot();
    EXPECT_EQ(state.status, "Starting NDI");
    EXPECT_TRUE(state.sources.empty());
    EXPECT_TRUE(state.connectedName.empty());
    EXPECT_TRUE(state.connectedUrl.empty());
    EXPECT_EQ(state.frame, nullptr);
}

// No worker runs here, so the test may write the state without taking stateMutex. Calling Stop
// twice shows that it can be repeated and needs no earlier Start.
TEST_F(ReceiverLifecycle, StopWithoutAWorkerOnlyDropsTheFrame) {
    receiver.state.frame = std::make_shared<VideoFrame>();
    receiver.Stop();
    receiver.Stop();
    EXPECT_EQ(receiver.Snapshot().frame, nullptr);
    EXPECT_EQ(ndi.count("load"), 0);
}

TEST_F(ReceiverLifecycle, CreatesItsNdiObjectsWithTheProgramsSettings) {
    receiver.Start();
    // A capture's line is written when it returns.
    ASSERT_TRUE(WaitFor([&] { return !LogLines("recv_capture_v2").empty(); }));
    // Log lines are compared whole, so a change to one setting passed at creation, or a second
    // finder or receiver, fails the test.
    EXPECT_EQ(LogLines("find_create_v2"), std::vector<std::string>{"find_create_v2 settings=null -> F1"});
    EXPECT_EQ(LogLines("recv_create_v3"),
              std::vector<std::string>{
                  "recv_create_v3 name=VANTREL Hoverpane color=0 bandwidth=100 fields=0 source=null|null -> R1"});
    const std::vector<std::string> captures = LogLines("recv_capture_v2");
    ASSERT_FALSE(captures.empty());
    // rfind with position 0 can match at index 0 alone, which makes this a starts-with check.
    // Whatever the double logs after reset=1 is left open.
    EXPECT_EQ(captures[0].rfind("recv_capture_v2 receiver=R1 audio=null metadata=null timeout=50 reset=1", 0), 0u)
        << captures[0];
}

// Start is called while a worker is still capturing. The numbers the double gives its objects tell
// the two workers apart: R1 and F1 belong to the first, F2 to the second.
TEST_F(ReceiverLifecycle, StartingAgainJoinsTheFirstWorkerBeforeTheSecondLoads) {
    receiver.Start();
    ASSERT_TRUE(WaitForCount("recv_capture_v2", 1));
    receiver.Start();
    // Waiting for the second receiver means the F2 line looked up below has to be in the log by
    // then.
    ASSERT_TRUE(WaitFor([&] { return !LogLines("recv_create_v3").empty() && ndi.count("recv_create_v3") == 2; }));
    const std::string log = Log();
    const size_t firstEnd = log.find("find_destroy finder=F1");
    const size_t secondCreate = log.find("find_create_v2 settings=null -> F2");
    ASSERT_NE(firstEnd, std::string::npos);
    ASSERT_NE(secondCreate, std::string::npos);
    // This position has no npos check of its own and needs none: npos is the largest size_t, so a
    // missing line fails the comparison as well.
    EXPECT_LT(log.find("recv_destroy receiver=R1"), firstEnd);
    EXPECT_LT(firstEnd, secondCreate);
}

// Stop drops the picture but leaves status, sources and connected name as last published, so a
// caller must not read them as proof of a live connection.
TEST_F(ReceiverLifecycle, StopDuringPassesReturnsPromptlyAndKeepsTheLastState) {
    ASSERT_TRUE(ShowingAFrameFrom(PLAIN_1, {PLAIN_1}, {"10.0.0.1:5961"}));
    const auto start = std::chrono::steady_clock::now();
    receiver.Stop();
    const auto took = std::chrono::steady_clock::now() - start;
    // A capture waits up to 50 ms (timeout=50 in the creation test), so 200 ms leaves room for the
    // pass under way and the clean-up after it.
    EXPECT_LT(took, std::chrono::milliseconds(200));
    const ReceiverState state = receiver.Snapshot();
    EXPECT_EQ(state.frame, nullptr);
    EXPECT_EQ(state.status, std::string("Receiving: ") + PLAIN_1);
    EXPECT_EQ(state.sources, std::vector<std::string>{PLAIN_1});
    EXPECT_EQ(state.connectedName, PLAIN_1);
    const std::vector<std::string> ends = LogLines("recv_destroy");
    EXPECT_EQ(ends, std::vector<std::string>{"recv_destroy receiver=R1"});
}

TEST_F(ReceiverLifecycle, SelectingTheSameRequestKeepsFrameAndName) {
    auto frame = std::make_shared<VideoFrame>();
    receiver.state.frame = frame;
    receiver.state.connectedName = PLAIN_1;
    // The initial request is already empty, so this Select changes nothing and must not clear the
    // frame and name written above.
    receiver.Select("");
    EXPECT_EQ(receiver.Snapshot().frame, frame);
    EXPECT_EQ(receiver.Snapshot().connectedName, PLAIN_1);
    // This request is new and clears both fields, so they are written again before the same name
    // is selected a second time.
    receiver.Select(PLAIN_1);
    receiver.state.frame = frame;
    receiver.state.connectedName = PLAIN_1;
    receiver.Select(PLAIN_1);
    EXPECT_EQ(receiver.Snapshot().frame, frame);
    receiver.Select(PLAIN_2);
    const ReceiverState state = receiver.Snapshot();
    EXPECT_EQ(state.frame, nullptr);
    // The local variable is the one owner left: the receiver dropped its reference in Select, and
    // the snapshots taken above were temporaries or hold a null frame.
    EXPECT_TRUE(state.connectedName.empty());
    // The frame lives on in whoever still holds it.
    EXPECT_EQ(frame.use_count(), 1);
}

TEST_F(ReceiverDiscovery, ListsHostSourcesAndConnectsToTheAutomaticChoice) {
    // The listing mixes a null name, a name without the product word, one with it in lower case
    // and a duplicate. None of the first three may reach the published list, and the duplicate
    // must appear once. The expected order differs from the reported one, so the receiver arranges
    // the names itself.
    SetSources({PLAIN_2, nullptr, RENDER, "Other", PLAIN_1, "vantrel lower", PLAIN_1},
               {"h2", "x", "r", "o", "first", "l", "last"});
    receiver.Start();
    ASSERT_TRUE(WaitForStatus(std::string("Receiving: ") + PLAIN_1));
    const ReceiverState state = receiver.Snapshot();
    EXPECT_EQ(state.sources, (std::vector<std::string>{RENDER, PLAIN_1, PLAIN_2}));
    EXPECT_EQ(state.connectedName, PLAIN_1);
    EXPECT_EQ(state.connectedUrl, "last");  // of two equal names the last record wins
    EXPECT_EQ(LogLines("recv_connect"),
              std::vector<std::string>{std::string("recv_connect receiver=R1 source=") + PLAIN_1 + "|last"});
}

TEST_F(ReceiverDiscovery, RunsOnceASecondWhileTheRequestStays) {
    // The URL is null on purpose. Each discovery has to see it as unchanged, or the connect count
    // checked at the end would rise above one.
    SetSources({PLAIN_1}, {nullptr});
    receiver.Start();
    std::vector<std::chrono::steady_clock::time_point> seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(3300);
    // Listings fall near 0, 1, 2 and 3 seconds, so 3.3 seconds hold four at most. With the longest
    // accepted gap of 1500 ms they fall at 0, 1500 and 3000 ms, which still gives the required
    // three.
    int last = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        const int count = ndi.count("find_get_current_sources");
        if (count != last) {
            seen.push_back(std::chrono::steady_clock::now());
            last = count;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GE(seen.size(), 3u);
    EXPECT_LE(seen.size(), 4u);
    for (size_t i = 1; i < seen.size(); ++i) {
        const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(seen[i] - seen[i - 1]).count();
        // Due one second after the previous one, then at the next pass: one 50 ms wait later, plus whatever
        // a busy test machine adds.
        EXPECT_GE(gap, 990) << "discovery " << i;
        EXPECT_LE(gap, 1500) << "discovery " << i;
    }
    EXPECT_EQ(ndi.count("recv_connect"), 1);  // a source that stays chosen is never reconnected
}

TEST_F(ReceiverDiscovery, ANewRequestDiscoversAtOnceAndAMissingOneWaits) {
    SetSources({PLAIN_1, PLAIN_2}, {"u1", "u2"});
    receiver.Start();
    ASSERT_TRUE(WaitForStatus(std::string("Receiving: ") + PLAIN_1));
    const int before = ndi.count("find_get_current_sources");
    receiver.Select(PLAIN_2);
    // The 400 ms limit is well below the one-second period, so waiting for the regular discovery
    // would normally be too slow: Select itself has to bring the next one forward.
    ASSERT_TRUE(WaitForStatus(std::string("Receiving: ") + PLAIN_2, 400));
    EXPECT_EQ(ndi.count("find_get_current_sources"), before + 1);
    EXPECT_EQ(receiver.Snapshot().connectedUrl, "u2");

    // A request for a source that is not reported: disconnected, waiting, request kept.
    receiver.Select("VANTREL - Viewport 3");
    ASSERT_TRUE(WaitForStatus("Waiting for VANTREL NDI source", 400));
    EXPECT_EQ(LogLines("recv_connect").back(), "recv_connect receiver=R1 source=none");
    EXPECT_TRUE(receiver.Snapshot().connectedName.empty());
    EXPECT_EQ(receiver.requestedSource, "VANTREL - Viewport 3");

    // It comes back: connected within about a second.
    SetSources({PLAIN_1, PLAIN_2, "VANTREL - Viewport 3"}, {"u1", "u2", "u3"});
    // Changing the double's sources does not wake the worker. The limit therefore covers a full
    // second until the next discovery, one 50 ms capture wait and some slack.
    ASSERT_TRUE(WaitForStatus("Receiving: VANTREL - Viewport 3", 1300));
    EXPECT_EQ(receiver.Snapshot().connectedUrl, "u3");
}

// An explicit request is matched against all reported names, while the published list keeps to
// host sources. A source can thus be connected and still be absent from the list. Select also
// comes before Start here, so the request must outlast the time without a worker.
TEST_F(ReceiverDiscovery, ARequestedNameIsFoundWithoutTheProductWord) {
    SetSources({"Studio camera"}, {"s"});
    receiver.Select("Studio camera");
    receiver.Start();
    ASSERT_TRUE(WaitForStatus("Receiving: Studio camera"));
    EXPECT_TRUE(receiver.Snapshot().sources.empty());
}

TEST_F(ReceiverDiscovery, CameraViewportTakesOverAndNonViewportsAreNeverChosen) {
    ASSERT_TRUE(ShowingAFrameFrom(PLAIN_1, {PLAIN_2, PLAIN_1}, {"p2", "p1"}));

    // CAM_B is reported ahead of CAM_A, yet CAM_A must win, so the automatic choice does not
    // follow the order of the listing. PLAIN_1 is still there, which shows that a working
    // connection gives way to a camera viewport.
    SetSources({PLAIN_1, CAM_B, CAM_A}, {"p1", "b", "a"});
    ASSERT_TRUE(WaitForStatus(std::string("Receiving: ") + CAM_A, 1300));
    EXPECT_EQ(receiver.Snapshot().frame, nullptr) << "a reconnect drops the frame";

    // RENDER is a host source and stays in the published list, but the automatic choice must
    // disconnect rather than fall back to it.
    SetSources({RENDER}, {"r"});
    ASSERT_TRUE(WaitForStatus("Waiting for VANTREL NDI source", 1300));
    const ReceiverState state = receiver.Snapshot();
    EXPECT_EQ(state.sources, std::vector<std::string>{RENDER});
    EXPECT_TRUE(state.connectedName.empty());
    EXPECT_EQ(LogLines("recv_connect").back(), "recv_connect receiver=R1 source=none");
}

TEST_F(ReceiverDiscovery, TheSameNameWithANewUrlReconnects) {
    ASSERT_TRUE(ShowingAFrameFrom(PLAIN_1, {PLAIN_1}, {"old"}));
    SetSources({PLAIN_1}, {"new"});
    // The status text holds just the name, which does not change here, so waiting for it would
    // succeed at once. The URL is what shows that the reconnect was published.
    ASSERT_TRUE(WaitFor([&] { return receiver.Snapshot().connectedUrl == "new"; }, 1300));
    EXPECT_EQ(receiver.Snapshot().frame, nullptr);
    EXPECT_EQ(ndi.count("recv_connect"), 2);
}

// With these two sources a fresh automatic choice takes PLAIN_1, as the tests above show. Here
// PLAIN_2 is already connected and still eligible, so it is kept: Select clears the published
// name, the next discovery puts it back, and the connect count stays at one.
TEST_F(ReceiverDiscovery, BackToAutomaticWhileTheRequestedViewportIsEligibleKeepsTheConnection) {
    SetSources({PLAIN_1, PLAIN_2}, {"u1", "u2"});
    receiver.Select(PLAIN_2);
    receiver.Start();
    ASSERT_TRUE(WaitForStatus(std::string("Receiving: ") + PLAIN_2));
    receiver.Select("");
    EXPECT_TRUE(receiver.Snapshot().connectedName.empty());
    ASSERT_TRUE(WaitFor([&] { return receiver.Snapshot().connectedName == PLAIN_2; }, 400));
    EXPECT_EQ(receiver.Snapshot().connectedUrl, "u2");
    EXPECT_EQ(ndi.count("recv_connect"), 1);
}

TEST_F(ReceiverDiscovery, ASelectDuringAListingKeepsTheOldNameOut) {
    SetSources({PLAIN_1, PLAIN_2}, {"u1", "u2"});
    receiver.Start();
    ASSERT_TRUE(WaitForStatus(std::string("Receiving: ") + PLAIN_1));
    // Holding the listing stops the worker in the middle of a discovery, which lets Select arrive
    // at a point that timing alone could hardly hit.
    ndi.holdListings(1);
    ASSERT_TRUE(WaitFor([&] { return ndi.heldListings() == 1; }, 1500));
    receiver.Select(PLAIN_2);
    // The held pass publishes; the next one, for the new request, is held at its listing in turn.
    const int listings = ndi.count("find_get_current_sources");
    ndi.passListing();
    // Once the worker is held in the following listing, the earlier pass has finished publishing
    // and nothing can change the state while it is examined.
    ASSERT_TRUE(
        WaitFor([&] { return ndi.count("find_get_current_sources") == listings + 1 && ndi.heldListings() == 1; }));
    {
        // The pass ran for the old request: it may publish its sources and status, but name and
        // URL must stay empty because Select cleared them meanwhile. Without that, a caller would
        // see the old source as the answer to the new request.
        std::lock_guard<std::mutex> lock(receiver.stateMutex);
        EXPECT_EQ(receiver.state.connectedName, "") << "the pass under way put the old source back";
        EXPECT_EQ(receiver.state.connectedUrl, "");
        EXPECT_EQ(receiver.state.status, std::string("Receiving: ") + PLAIN_1);
        EXPECT_EQ(receiver.state.sources, (std::vector<std::string>{PLAIN_1, PLAIN_2}));
    }
    ndi.holdListings(0);
    ASSERT_TRUE(WaitFor([&] { return receiver.Snapshot().connectedName == PLAIN_2; }, 400));
    EXPECT_EQ(receiver.Snapshot().connectedUrl, "u2");
}

TEST_F(ReceiverCapture, AcceptedFramesArePackedAndOthersLeaveThePictureAlone) {
    SetSources({PLAIN_1}, {"u"});
    receiver.Start();
    ASSERT_TRUE(WaitForStatus(std::string("Receiving: ") + PLAIN_1));

    // Coordinate pattern, padded rows, alpha byte 0x7F kept as it came.
    ndi.queueCapture(1, 300, 20, NDI_FOURCC_BGRX, 1300, 0.0f, 1, 0);
    ASSERT_TRUE(WaitFor([&] { return receiver.Snapshot().frame != nullptr; }));
    const std::shared_ptr<const VideoFrame> first = receiver.Snapshot().frame;
    EXPECT_EQ(first->width, 300);
    EXPECT_EQ(first->height, 20);
    // The queued frame declares a ratio of 0, so the ratio comes from the pixel counts: 300 / 20 =
    // 15.
    EXPECT_FLOAT_EQ(first->aspectRatio, 15.0f);
    // Rows arrive 1300 bytes apart but hold 300 * 4 = 1200 bytes of pixels. The 100 padding bytes
    // per row must be gone, or the rows after the first would be read shifted below.
    ASSERT_EQ(first->pixels.size(), 300u * 20 * 4);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 300; ++x) {
            const uint8_t* p = &first->pixels[(static_cast<size_t>(y) * 300 + x) * 4];
            ASSERT_EQ(p[0], x & 0xFF);
            ASSERT_EQ(p[1], y & 0xFF);
            // The third byte holds bits 8 to 11 of x in its low half and those of y in its high
            // half. For x = 299 (0x12B) and y = 1 the bytes are 0x2B, 0x01, 0x01 and 0x7F, so a
            // mix-up of columns 256 apart is noticed too.
            ASSERT_EQ(p[2], ((x >> 8) & 0x0F) | (((y >> 8) & 0x0F) << 4));
            ASSERT_EQ(p[3], 0x7F);
        }
    }
    const int64_t age = SteadyNowNs() - first->receivedAt;
    EXPECT_GE(age, 0);
    EXPECT_LT(age, 2000000000);

    // Refused frames: released, and the published frame and status stay.
    const int freesBefore = ndi.count("recv_free_video_v2");
    // Six video frames are refused, each for one reason: two pixel formats, a negative stride, a
    // stride one byte short of 300 * 4, a 0 in the seventh argument, and a width of 8193 whose
    // stride of 32772 is itself sufficient. The last three entries are not video and must not be
    // freed, hence the 6 in the wait below.
    ndi.queueCapture(1, 300, 20, NDI_FOURCC_UYVY, 1300, 0.0f, 1, 0);
    ndi.queueCapture(1, 300, 20, NDI_FOURCC_RGBA, 1300, 0.0f, 1, 0);
    ndi.queueCapture(1, 300, 20, NDI_FOURCC_BGRX, -1200, 0.0f, 1, 0);
    ndi.queueCapture(1, 300, 20, NDI_FOURCC_BGRX, 1199, 0.0f, 1, 0);
    ndi.queueCapture(1, 300, 20, NDI_FOURCC_BGRX, 1200, 0.0f, 0, 0);
    ndi.queueCapture(1, 8193, 2, NDI_FOURCC_BGRX, 32772, 0.0f, 1, 0);
    ndi.queueCapture(2, 0, 0, 0, 0, 0.0f, 0, 0);
    ndi.queueCapture(3, 0, 0, 0, 0, 0.0f, 0, 0);
    ndi.queueCapture(100, 0, 0, 0, 0, 0.0f, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return ndi.count("recv_free_video_v2") == freesBefore + 6; }));
    // The count is reached before the three entries that are not video have been handled. The
    // pause, longer than one capture wait, gives them time to do damage before the frame and
    // status are checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(receiver.Snapshot().frame, first);
    EXPECT_EQ(receiver.Snapshot().status, std::string("Receiving: ") + PLAIN_1);

    // A declared ratio wins over the pixel counts; BGRA keeps its alpha.
    ndi.queueCapture(1, 1440, 1080, NDI_FOURCC_BGRA, 1440 * 4, 16.0f / 9.0f, 1, 0x80112233u);
    ASSERT_TRUE(WaitFor([&] {
        auto frame = receiver.Snapshot().frame;
        // Comparing addresses is sound because the test still holds the first frame, so its memory
        // cannot be reused for the second.
        return frame != nullptr && frame != first;
    }));
    const std::shared_ptr<const VideoFrame> second = receiver.Snapshot().frame;
    EXPECT_FLOAT_EQ(second->aspectRatio, 16.0f / 9.0f);
    EXPECT_EQ(second->pixels[0], 0x33);
    EXPECT_EQ(second->pixels[3], 0x80);
    EXPECT_EQ(second->pixels.size(), 1440u * 1080 * 4);
    EXPECT_EQ(first->pixels[3], 0x7F) << "the old frame is unchanged while we hold it";

    // Every video frame is handed back, each exactly once, and never after other types.
    EXPECT_EQ(ndi.count("recv_free_video_v2"), 8);
    for (const std::string& line : LogLines("recv_free_video_v2")) {
        EXPECT_EQ(line.find("frame=unknown"), std::string::npos) << line;
    }
}

TEST_F(ReceiverCapture, AnErrorFrameDropsThePictureUntilTheNextDiscovery) {
    ASSERT_TRUE(ShowingAFrameFrom(PLAIN_1, {PLAIN_1}, {"u"}));
    // Type 4 is the error frame. Its status lasts just until the next discovery, which publishes
    // the source as received again although no new picture has come.
    ndi.queueCapture(4, 0, 0, 0, 0, 0.0f, 0, 0);
    ASSERT_TRUE(WaitForStatus("NDI connection error", 500));
    EXPECT_EQ(receiver.Snapshot().frame, nullptr);
    ASSERT_TRUE(WaitForStatus(std::string("Receiving: ") + PLAIN_1, 1300));
    EXPECT_EQ(ndi.count("recv_connect"), 1) << "an error frame does not reconnect";
    // Only the one video frame was handed back: an error frame holds nothing of the runtime's.
    EXPECT_EQ(LogLines("recv_free_video_v2"), std::vector<std::string>{"recv_free_video_v2 receiver=R1 frame=1"});
}

enum class SpareDrop { CONNECTION_CHANGED, ERROR_FRAME, STOP };

struct SpareCase {
    const char* what;
    SpareDrop drop;
};

class ReceiverSpares : public ReceiverWithDouble, public testing::WithParamInterface<SpareCase> {};

// A 4K source that leaves must not leave a few frames' worth of spare buffers behind.
TEST_P(ReceiverSpares, GoBackWhenTheFrameIsDropped) {
    // The spare buffers are shared by the process rather than owned by a receiver. Leftovers from
    // an earlier test would satisfy the check for spares below without these frames having caused
    // any.
    ClearSparePixelBuffers();
    ASSERT_TRUE(ShowingAFrameFrom(PLAIN_1, {PLAIN_1}, {"u"}));
    for (int i = 0; i < 3; ++i) {
        ndi.queueCapture(1, 64, 64, NDI_FOURCC_BGRX, 256, 0.0f, 1, 0xFF000010u + i);
    }
    // Four hand-backs are the 8 x 8 frame from the helper and the three queued here. The width
    // check that follows makes sure that a 64 x 64 frame has also been published, so at least the
    // small one has been replaced.
    ASSERT_TRUE(WaitForCount("recv_free_video_v2", 4));
    ASSERT_TRUE(WaitFor([&] { return receiver.Snapshot().frame->width == 64; }));
    ASSERT_GT(SparePixelBytes(), 0u) << "the frames that died left spares";
    switch (GetParam().drop) {
        case SpareDrop::CONNECTION_CHANGED:
            SetSources({}, {});
            ASSERT_TRUE(WaitForStatus("Waiting for VANTREL NDI source", 1300));
            break;
        case SpareDrop::ERROR_FRAME:
            ndi.queueCapture(4, 0, 0, 0, 0, 0.0f, 0, 0);
            ASSERT_TRUE(WaitForStatus("NDI connection error", 500));
            break;
        case SpareDrop::STOP:
            receiver.Stop();
            break;
    }
    // Seeing the status does not prove that the worker has already let the buffers go, so the byte
    // count is polled instead of read once.
    EXPECT_TRUE(WaitFor([] { return SparePixelBytes() == 0; }, 500)) << SparePixelBytes() << " bytes kept";
}

INSTANTIATE_TEST_SUITE_P(Drops,
                         ReceiverSpares,
                         testing::Values(SpareCase{"the source left", SpareDrop::CONNECTION_CHANGED},
                                         SpareCase{"an error frame", SpareDrop::ERROR_FRAME},
                                         SpareCase{"Stop", SpareDrop::STOP}),
                         CaseNamedByWhat());

// With nothing queued, each capture should use up its 50 ms, about ten passes in 500 ms. The range
// allows for a slow machine below and a pass cut by the edge of the interval above; a loop that
// did not wait would far exceed it.
TEST_F(ReceiverCapture, TheWaitForAFrameReallyWaits) {
    receiver.Start();
    ASSERT_TRUE(WaitForCount("recv_capture_v2", 2));
    const int before = ndi.count("recv_capture_v2");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const int passes = ndi.count("recv_capture_v2") - before;
    EXPECT_GE(passes, 7);
    EXPECT_LE(passes, 11);
}

// The variant names the build of the double that the worker finds. The two flags make object
// creation fail, which matters just for the normal build, since with the others the worker ends
// before it creates anything.
struct EndCase {
    const char* what;
    const wchar_t* variant;
    bool failFinder;
    bool failReceiver;
    const char* status;
};

class ReceiverEndsByItself : public ReceiverWithDouble, public testing::WithParamInterface<EndCase> {};

TEST_P(ReceiverEndsByItself, PublishesItsStatusAndReleasesWhatItMade) {
    const EndCase& c = GetParam();
    const bool normal = std::wstring(c.variant) == L"normal";
    UseOnlyRuntimeFolder(NdiDoubleFolder(c.variant));
    // The fixture holds the normal build; another build is held here, to see that the worker lets go of it.
    HMODULE variant = normal ? nullptr : LoadLibraryW(DoublePath(c.variant).c_str());
    ASSERT_TRUE(normal || variant != nullptr);
    ndi.failFinderCreate(c.failFinder);
    ndi.failReceiverCreate(c.failReceiver);
    // Written before Start, while no worker can touch the state. Finding it unchanged afterwards
    // shows that an early end publishes its status without wiping the source list.
    receiver.state.sources = {"kept"};
    receiver.Start();
    ASSERT_TRUE(WaitForStatus(c.status)) << c.what;
    const auto start = std::chrono::steady_clock::now();
    receiver.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50)) << "already ended";
    const ReceiverState state = receiver.Snapshot();
    EXPECT_EQ(state.sources, std::vector<std::string>{"kept"});
    EXPECT_EQ(state.frame, nullptr);
    EXPECT_EQ(ndi.count("find_get_current_sources"), 0) << c.what;
    if (!normal) {
        // The test gives up its own reference first. If the module is then still loaded, the
        // worker has kept one.
        FreeLibrary(variant);
        EXPECT_EQ(GetModuleHandleW(DoublePath(c.variant).c_str()), nullptr) << c.what << ": library left loaded";
    } else {
        // Both objects are asked for even when the first fails; what exists is destroyed, receiver first.
        EXPECT_EQ(ndi.count("find_create_v2"), 1);
        EXPECT_EQ(ndi.count("recv_create_v3"), 1);
        // An object that was never made must not be destroyed. When the receiver fails, the finder
        // is still destroyed once; when both fail, neither destroy function is called.
        EXPECT_EQ(ndi.count("recv_destroy"), c.failReceiver ? 0 : 1);
        EXPECT_EQ(ndi.count("find_destroy"), c.failFinder ? 0 : 1);
    }
}

// The first three cases end while the runtime is being loaded and ask the user to install it. The
// other three load it and fail at creating the objects, which has its own status.
INSTANTIATE_TEST_SUITE_P(
    Ways,
    ReceiverEndsByItself,
    testing::Values(EndCase{"no export", L"no_export", false, false, "Install NDI 6 Runtime and restart Hoverpane"},
                    EndCase{"null table", L"null_table", false, false, "Install NDI 6 Runtime and restart Hoverpane"},
                    EndCase{"CPU refused", L"cpu_refused", false, false, "Install NDI 6 Runtime and restart Hoverpane"},
                    EndCase{"finder fails", L"normal", true, false, "NDI initialization failed"},
                    EndCase{"receiver fails", L"normal", false, true, "NDI initialization failed"},
                    EndCase{"both fail", L"normal", true, true, "NDI initialization failed"}),
    CaseNamedByWhat());

TEST_F(ReceiverEnds, NoRuntimeAtAll) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The fixture already has the double loaded in this process. Pointing the search at the
    // temporary folder shows that the worker goes by the folder and does not pick up the module
    // that happens to be loaded.
    UseOnlyRuntimeFolder(std::wstring(temp));
    receiver.Start();
    ASSERT_TRUE(WaitForStatus("Install NDI 6 Runtime and restart Hoverpane"));
    EXPECT_TRUE(receiver.Snapshot().sources.empty());
    EXPECT_EQ(ndi.count("load"), 0);
}

}  // namespace
