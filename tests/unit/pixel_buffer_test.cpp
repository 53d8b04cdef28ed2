/*
 * Checks how pixel memory is recycled between video frames: a dead frame's buffer may serve a
 * later frame, a live one's may not. Build makes frames through the same BuildVideoFrame call
 * throughout, and the tests watch buffer addresses, contents and the count of spare bytes. The
 * spares outlive single frames and tests, so the fixture clears them around each test. The last
 * test lets frames die on a second thread while new ones are built.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "receiver/frame_acceptance.h"
#include "receiver/pixel_buffer.h"

namespace {

class PixelBuffers : public testing::Test {
  protected:
    // Spares left by an earlier test would change the addresses and byte counts that the tests
    // expect.
    void SetUp() override { ClearSparePixelBuffers(); }
    void TearDown() override { ClearSparePixelBuffers(); }

    // An accepted capture of the given size over a source filled with `value`.
    std::shared_ptr<const VideoFrame> Build(int32_t width, int32_t height, uint8_t value) {
        source.assign(static_cast<size_t>(width) * height * 4, value);
        NDIlib_video_frame_v2_t video = DefaultVideoFrameRecord();
        video.xres = width;
        video.yres = height;
        video.FourCC = NDI_FOURCC_BGRX;
        video.line_stride_in_bytes = width * 4;
        video.p_data = source.data();
        return BuildVideoFrame(video);
    }

    // Refilled by every Build, so a frame must hold its own copy of the pixels to keep its value.
    std::vector<uint8_t> source;
};

TEST_F(PixelBuffers, LiveFramesNeverShareABuffer) {
    std::vector<std::shared_ptr<const VideoFrame>> live;
    for (int i = 0; i < 12; ++i) {
        live.push_back(Build(64, 32, static_cast<uint8_t>(i)));
        // Drops the oldest frame at i = 2, 5, 8 and 11, which leaves frames 4 to 11 alive at the
        // end.
        if (i % 3 == 2) {
            live.erase(live.begin());  // some die, so spares are in play
        }
        for (size_t a = 0; a < live.size(); ++a) {
            for (size_t b = a + 1; b < live.size(); ++b) {
                ASSERT_NE(live[a]->pixels.data(), live[b]->pixels.data());
            }
        }
    }
    for (size_t i = 0; i < live.size(); ++i) {
        const uint8_t expected = live[i]->pixels[0];
        for (uint8_t byte : live[i]->pixels) {
            ASSERT_EQ(byte, expected);  // nothing else wrote into a live frame's buffer
        }
    }
}

TEST_F(PixelBuffers, ABufferIsReusedOnlyAfterItsFrameIsGone) {
    std::shared_ptr<const VideoFrame> first = Build(320, 180, 1);
    // Kept only to compare addresses; it must not be read once first is reset.
    const uint8_t* firstPixels = first->pixels.data();
    std::shared_ptr<const VideoFrame> second = Build(320, 180, 2);
    EXPECT_NE(second->pixels.data(), firstPixels);
    first.reset();
    // Same size as the freed frame, so its buffer fits. The value 3 below shows that the old
    // content, 1, was overwritten.
    std::shared_ptr<const VideoFrame> third = Build(320, 180, 3);
    EXPECT_EQ(third->pixels.data(), firstPixels);
    EXPECT_EQ(third->pixels.size(), 320u * 180 * 4);
    EXPECT_EQ(third->pixels[0], 3);
}

TEST_F(PixelBuffers, AReusedBufferIsNotZeroFilledBeforeTheCopy) {
    uint8_t* data = nullptr;
    {
        PixelBuffer buffer(4096);
        std::fill(buffer.begin(), buffer.end(), 0xAB);
        data = buffer.data();
    }
    PixelBuffer again;
    again.resize(4096);
    // The bytes below prove something only if this is the same memory, hence the assertion that
    // stops the test.
    ASSERT_EQ(again.data(), data);
    EXPECT_EQ(again[0], 0xAB);
    EXPECT_EQ(again[4095], 0xAB);
}

TEST_F(PixelBuffers, HugeFramesAreNotKeptAndSparesStayBounded) {
    for (int i = 0; i < 3; ++i) {
        // Each frame takes 268,435,456 bytes (256 MiB) and dies at the end of its pass, so a kept
        // one would show in the count below.
        std::shared_ptr<const VideoFrame> huge = Build(8192, 8192, static_cast<uint8_t>(i));
        ASSERT_EQ(huge->pixels.size(), 8192u * 8192 * 4);
    }
    EXPECT_EQ(SparePixelBytes(), 0u);
    for (int i = 0; i < 10; ++i) {
        // Both frames live at once and need separate buffers of 921,600 bytes, so two are released
        // per pass.
        std::shared_ptr<const VideoFrame> a = Build(640, 360, 1);
        std::shared_ptr<const VideoFrame> b = Build(640, 360, 2);
    }
    EXPECT_LE(SparePixelBytes(), SPARE_PIXEL_BUFFER_SLOTS * 640u * 360 * 4);
    EXPECT_GT(SparePixelBytes(), 0u);
    // A new size frees the spares of the old one instead of keeping them.
    std::shared_ptr<const VideoFrame> other = Build(100, 100, 3);
    // The new frame is still alive, so its own buffer does not count as a spare.
    EXPECT_EQ(SparePixelBytes(), 0u);
}

TEST_F(PixelBuffers, EveryBufferStartsOnACacheLine) {
    std::vector<std::shared_ptr<const VideoFrame>> live;
    // Small and odd widths give sizes such as 12 and 36 bytes, where alignment cannot come from
    // the size itself. Keeping all frames alive gives each its own address.
    for (const int width : {1, 3, 7, 64, 333, 1920, 3840}) {
        live.push_back(Build(width, 3, 1));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(live.back()->pixels.data()) % PIXEL_BUFFER_ALIGNMENT, 0u) << width;
    }
}

TEST_F(PixelBuffers, ClearedSparesAreNotRefilledByFramesStillAlive) {
    std::shared_ptr<const VideoFrame> shown = Build(320, 180, 1);
    std::shared_ptr<const VideoFrame> held = Build(320, 180, 2);
    // The result is dropped, so this frame dies at once and leaves a spare while the other two
    // live on.
    Build(320, 180, 3);
    ASSERT_GT(SparePixelBytes(), 0u);
    ClearSparePixelBuffers();
    EXPECT_EQ(SparePixelBytes(), 0u);
    // Frames that outlive the clear, such as the window's copy, go back to the system when they die.
    shown.reset();
    held.reset();
    EXPECT_EQ(SparePixelBytes(), 0u);
    // Once frames are built again, spares are kept again.
    Build(320, 180, 4);
    // Exactly one buffer of 230,400 bytes: the two frames that died after the clear added nothing.
    EXPECT_EQ(SparePixelBytes(), 320u * 180 * 4);
}

TEST_F(PixelBuffers, FramesDyingOnAnotherThreadWhileNewOnesAreBuilt) {
    std::atomic<bool> stop{false};
    std::vector<std::shared_ptr<const VideoFrame>> handedOver;
    std::mutex handOver;
    std::thread consumer([&] {
        while (!stop.load()) {
            std::vector<std::shared_ptr<const VideoFrame>> dying;
            {
                std::lock_guard<std::mutex> lock(handOver);
                // Swapping under the lock keeps it short. The frames are checked and destroyed
                // after it is released, so buffers go back while the main thread builds.
                dying.swap(handedOver);
            }
            for (const auto& frame : dying) {
                const uint8_t expected = frame->pixels[0];
                // Samples every 97th byte; as 97 is 1 more than a multiple of 4, the samples pass
                // through all four bytes of a pixel.
                for (size_t i = 0; i < frame->pixels.size(); i += 97) {
                    if (frame->pixels[i] != expected) {
                        ADD_FAILURE() << "a live frame's buffer was written";
                        return;
                    }
                }
            }
        }
    });
    for (int i = 0; i < 2000; ++i) {
        if (i % 50 == 49) {
            ClearSparePixelBuffers();  // as a dropped connection does, while the other thread lets frames go
        }
        // Widths run 96, 104, 112, so each frame differs in size from the one before and spares
        // are replaced constantly. Building happens before the lock is taken, so it overlaps with
        // the consumer's releases.
        auto frame = Build(96 + (i % 3) * 8, 64, static_cast<uint8_t>(i));
        std::lock_guard<std::mutex> lock(handOver);
        handedOver.push_back(std::move(frame));
    }
    // Frames handed over after the consumer's last swap stay in the vector and die on this thread
    // when the test body ends.
    stop.store(true);
    consumer.join();
}

}  // namespace
