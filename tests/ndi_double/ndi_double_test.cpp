// The double's builds, its table layout, its listings and its log, seen the way the program sees them.
#include <string>
#include <vector>

#include "tests/ndi_double/ndi_double_test_support.h"

namespace {

// Some tests here load builds by folder and check how far each gets through lookup, load and
// processor check; the rest start from a fixture that supplies a loaded, reset double with its
// table bound. Calls the program would make go through `api`, while `client` scripts sources and
// captures and reads counts and log back. Log lines and handle numbers build up from the last
// reset, so each expected text depends on the exact order of the calls above it.
struct VariantCase {
    const wchar_t* folder;
    const char* name;
    bool exportsLoad;
    bool returnsTable;
    // Read only once a table was returned, so the false in the no_export and null_table rows is
    // never compared.
    bool cpuSupported;
};

// Each failing row stops one stage later than the one before: no_export at the export lookup,
// null_table at the pointer load() returns, cpu_refused at the table's own processor check.
const VariantCase VARIANTS[] = {
    {L"normal", "normal", true, true, true},
    {L"no_export", "no_export", false, false, false},
    {L"null_table", "null_table", true, false, false},
    {L"cpu_refused", "cpu_refused", true, true, false},
};

TEST(NdiDoubleVariants, EachFolderHoldsItsOwnBuildWithItsOwnWayOfFailing) {
    // All four at once: same file name, different folders, so each must be a module of its own.
    std::vector<NdiDoubleClient> clients(std::size(VARIANTS));
    for (size_t i = 0; i < std::size(VARIANTS); ++i) {
        const VariantCase& v = VARIANTS[i];
        SCOPED_TRACE(v.name);
        ASSERT_TRUE(LoadNdiDouble(NdiDoubleFolder(v.folder), clients[i]));
        // Clears whatever loading may have counted, so the exact counts below start from zero.
        clients[i].reset();
        // If two folders resolved to one module, the later one would answer with the earlier one's
        // name here.
        EXPECT_STREQ(clients[i].variant(), v.name);
        const LoadEntry load = FindLoadEntry(clients[i].module);
        // A mismatch ends the test at once, so a null `load` gets past this line only for a row
        // that expects it.
        ASSERT_EQ(load != nullptr, v.exportsLoad);
        if (load == nullptr) {
            // 0 and not -1: the operation is known to this build, it just has not run. The
            // lifecycle test shows -1 for a name that is not counted.
            EXPECT_EQ(clients[i].count("load"), 0);
            continue;
        }
        const void* table = load();
        // Checked before the table is looked at, because a load that hands back null still counts
        // as a call.
        EXPECT_EQ(clients[i].count("load"), 1);
        ASSERT_EQ(table != nullptr, v.returnsTable);
        if (table != nullptr) {
            EXPECT_EQ(BindTable(table).isSupportedCpu(), v.cpuSupported);
            EXPECT_EQ(clients[i].count("is_supported_CPU"), 1);
            // The whole log is compared, so a stray extra line fails too. For cpu_refused the text
            // is "load", then "is_supported_CPU -> 0".
            EXPECT_EQ(NdiDoubleLog(clients[i]),
                      std::string("load\nis_supported_CPU -> ") + (v.cpuSupported ? "1" : "0") + "\n");
        }
    }
    // Unloading waits until here to keep the four modules in memory together; it also covers
    // no_export, whose pass left early through `continue`.
    for (NdiDoubleClient& client : clients) {
        UnloadNdiDouble(client);
    }
}

TEST(NdiDoubleVariants, MissingFolderLoadsNothing) {
    NdiDoubleClient client;
    EXPECT_FALSE(LoadNdiDouble(NdiDoubleFolder(L"absent"), client));
    EXPECT_EQ(client.module, nullptr);
}

TEST_F(DoubleTest, UnusedSlotsReportTheirNumberWhenCalled) {
    // Mostly the ends of unused runs, right beside used slots: 4 sits between 3 and 5, 7 and 22
    // bound one run, 50 and 83 another. A run one entry too long or short would show up there as a
    // wrong number.
    for (int slot : {0, 4, 7, 22, 24, 48, 50, 83}) {
        void* pointer = SlotAt(api.base, slot);
        ASSERT_NE(pointer, nullptr) << slot;
        // No argument is passed, so the number logged can come only from which function the slot
        // holds.
        reinterpret_cast<void (*)()>(pointer)();
    }
    EXPECT_EQ(NdiDoubleLog(client),
              "unexpected slot 0\nunexpected slot 4\nunexpected slot 7\nunexpected slot 22\n"
              "unexpected slot 24\nunexpected slot 48\nunexpected slot 50\nunexpected slot 83\n");
}

TEST_F(DoubleTest, LogsTheProgramsLifecycleInTheDocumentedFormat) {
    void* finder = api.findCreate(nullptr);
    int settingsStandIn = 0;
    // The log tells only null from set, so the address of any object will do as settings.
    void* second = api.findCreate(&settingsStandIn);
    void* receiver = CreateReceiver();
    ASSERT_NE(finder, nullptr);
    ASSERT_NE(receiver, nullptr);
    // Apart from the null url, each value differs from the program's settings used for R1, so a
    // field that is swapped or ignored shows in the R2 line.
    const TestRecvCreate named = {{"HOST (VANTREL Viewport 1)", nullptr}, 1, 0, true, nullptr};
    void* preset = api.recvCreate(&named);

    const char* names[] = {"HOST (VANTREL Viewport 1)"};
    const char* urls[] = {"10.0.0.2:5961"};
    client.setSources(1, names, urls);
    uint32_t count = 0;
    const TestSource* sources = api.listSources(finder, &count);
    ASSERT_EQ(count, 1u);
    api.connect(receiver, &sources[0]);
    // The first argument comes back as capture's return value, 1 here and 4 further down. Stride 8
    // is 2 pixels of 4 bytes.
    client.queueCapture(1, 2, 2, TEST_BGRX, 8, 0.0f, 1, 0);
    TestVideoFrame frame = DefaultFrame();
    ASSERT_EQ(api.capture(receiver, &frame, nullptr, nullptr, 50), 1);
    api.freeVideo(receiver, &frame);
    // The first free gave the frame up, so this one is logged as frame=unknown, yet it still
    // counts: two calls in all.
    api.freeVideo(receiver, &frame);
    client.queueCapture(4, 0, 0, 0, 0, 0.0f, 0, 0);
    int audio = 0;
    // The frame was not set back to its defaults after the first capture, hence reset=0 in this
    // line against reset=1 in the first. The non-null audio pointer gives audio=set.
    EXPECT_EQ(api.capture(receiver, &frame, &audio, nullptr, 50), 4);
    api.connect(receiver, nullptr);
    // Handles are destroyed out of creation order, so the log must name each by its own number and
    // not by position.
    api.recvDestroy(preset);
    api.recvDestroy(receiver);
    api.findDestroy(second);
    api.findDestroy(finder);
    api.findDestroy(finder);

    // Each call makes one creation fail. The refused attempts are still logged, with "-> null",
    // and counted: find_create_v2 reaches 3 from two finders made and one refused.
    client.failFinderCreate(1);
    client.failReceiverCreate(1);
    EXPECT_EQ(api.findCreate(nullptr), nullptr);
    EXPECT_EQ(CreateReceiver(), nullptr);

    // Neighbouring literals with no comma between them join into one log line; a comma added or
    // lost there changes the number of entries.
    EXPECT_EQ(NdiDoubleLogLines(client), (std::vector<std::string>{
                                             "find_create_v2 settings=null -> F1",
                                             "find_create_v2 settings=set -> F2",
                                             "recv_create_v3 name=VANTREL Hoverpane color=0 bandwidth=100 fields=0 "
                                             "source=null|null -> R1",
                                             "recv_create_v3 name=null color=1 bandwidth=0 fields=1 "
                                             "source=HOST (VANTREL Viewport 1)|null -> R2",
                                             "find_get_current_sources finder=F1 count=1",
                                             "recv_connect receiver=R1 source=HOST (VANTREL Viewport 1)|10.0.0.2:5961",
                                             "recv_capture_v2 receiver=R1 audio=null metadata=null timeout=50 reset=1 "
                                             "-> 1 frame=1",
                                             "recv_free_video_v2 receiver=R1 frame=1",
                                             "recv_free_video_v2 receiver=R1 frame=unknown",
                                             "recv_capture_v2 receiver=R1 audio=set metadata=null timeout=50 reset=0 "
                                             "-> 4",
                                             "recv_connect receiver=R1 source=none",
                                             "recv_destroy receiver=R2",
                                             "recv_destroy receiver=R1",
                                             "find_destroy finder=F2",
                                             "find_destroy finder=F1",
                                             "find_destroy finder=unknown",
                                             "find_create_v2 settings=null -> null",
                                             "recv_create_v3 name=VANTREL Hoverpane color=0 bandwidth=100 fields=0 "
                                             "source=null|null -> null",
                                         }));
    // `load` is 0 although the fixture called it, because the fixture resets afterwards.
    // `recv_capture` gives -1 because names must match in full; matching by prefix would find the
    // two recv_capture_v2 calls.
    const std::pair<const char*, int> counts[] = {
        {"load", 0},
        {"is_supported_CPU", 0},
        {"find_create_v2", 3},
        {"find_destroy", 3},
        {"recv_create_v3", 3},
        {"recv_destroy", 2},
        {"find_get_current_sources", 1},
        {"recv_connect", 2},
        {"recv_capture_v2", 2},
        {"recv_free_video_v2", 2},
        {"recv_capture", -1},
    };
    for (const auto& [operation, expected] : counts) {
        EXPECT_EQ(client.count(operation), expected) << operation;
    }

    // Reset starts the handle numbers over.
    client.reset();
    void* again = api.findCreate(nullptr);
    api.findDestroy(again);
    EXPECT_EQ(NdiDoubleLog(client), "find_create_v2 settings=null -> F1\nfind_destroy finder=F1\n");
}

TEST_F(DoubleTest, CountsGoOnWhileLoggingIsOff) {
    client.setLogging(0);
    void* finder = api.findCreate(nullptr);
    api.findDestroy(finder);
    EXPECT_EQ(client.count("find_create_v2"), 1);
    EXPECT_EQ(client.count("find_destroy"), 1);
    EXPECT_EQ(NdiDoubleLog(client), "");
    // Reset also turns logging back on: the two lines expected below appear without another
    // setLogging call.
    client.reset();
    finder = api.findCreate(nullptr);
    api.findDestroy(finder);
    EXPECT_EQ(NdiDoubleLogLines(client).size(), 2u);
}

TEST_F(DoubleTest, LogCopyIsTruncatedButReportsItsFullLength) {
    void* finder = api.findCreate(nullptr);
    api.findDestroy(finder);
    const std::string full = "find_create_v2 settings=null -> F1\nfind_destroy finder=F1\n";
    // With no buffer the call only measures. The length leaves out the terminator, so a buffer for
    // the whole text needs one byte more.
    EXPECT_EQ(client.getLog(nullptr, 0), static_cast<int>(full.size()));
    char small[8];
    // Filled with 'x' so that a string end found in the buffer must have been written by getLog.
    std::memset(small, 'x', sizeof(small));
    EXPECT_EQ(client.getLog(small, sizeof(small)), static_cast<int>(full.size()));
    // Eight bytes hold seven characters and the terminator: "find_cr".
    EXPECT_STREQ(small, full.substr(0, 7).c_str());
}

TEST_F(DoubleTest, ListingsFollowTheScriptAndStayValidUntilTheNextListing) {
    void* finder = api.findCreate(nullptr);
    // A null name or url must come back as null, not as an empty string, so each appears once
    // beside a filled partner.
    const char* names[] = {"A (VANTREL Viewport)", nullptr, "C"};
    const char* urls[] = {nullptr, "10.0.0.9:1", "10.0.0.3:2"};
    client.setSources(3, names, urls);
    uint32_t count = 0;
    const TestSource* first = api.listSources(finder, &count);
    ASSERT_EQ(count, 3u);
    EXPECT_STREQ(first[0].name, "A (VANTREL Viewport)");
    EXPECT_EQ(first[0].url, nullptr);
    EXPECT_EQ(first[1].name, nullptr);
    EXPECT_STREQ(first[1].url, "10.0.0.9:1");
    EXPECT_STREQ(first[2].name, "C");
    EXPECT_STREQ(first[2].url, "10.0.0.3:2");

    // The script changes, but the array already handed out is only replaced by the next listing.
    const char* fewer[] = {"B"};
    // A null url array stands for a null url on every source.
    client.setSources(1, fewer, nullptr);
    EXPECT_STREQ(first[0].name, "A (VANTREL Viewport)");
    EXPECT_STREQ(first[2].url, "10.0.0.3:2");

    // A value no listing here would give, so a count left unwritten is noticed.
    count = 99;
    const TestSource* second = api.listSources(finder, &count);
    ASSERT_EQ(count, 1u);
    EXPECT_STREQ(second[0].name, "B");
    EXPECT_EQ(second[0].url, nullptr);

    client.setSources(0, nullptr, nullptr);
    count = 99;
    api.listSources(finder, &count);
    EXPECT_EQ(count, 0u);
    api.findDestroy(finder);
}

TEST_F(DoubleTest, EachFinderKeepsItsOwnListing) {
    void* one = api.findCreate(nullptr);
    void* two = api.findCreate(nullptr);
    const char* names[] = {"First"};
    client.setSources(1, names, nullptr);
    uint32_t count = 0;
    // The previous test's rule holds per finder: listing through `two` must leave this array
    // alone, which one buffer shared by all finders would not do.
    const TestSource* kept = api.listSources(one, &count);
    const char* later[] = {"Second"};
    client.setSources(1, later, nullptr);
    const TestSource* other = api.listSources(two, &count);
    EXPECT_STREQ(kept[0].name, "First");
    EXPECT_STREQ(other[0].name, "Second");
    api.findDestroy(two);
    api.findDestroy(one);
}

}  // namespace
