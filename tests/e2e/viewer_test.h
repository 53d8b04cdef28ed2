// The fixture every end-to-end test starts from: one viewer at a time on the screen, read in physical pixels.
#pragma once

#include <gtest/gtest.h>

#include "tests/e2e/viewer_app.h"

class ViewerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Positions are physical pixels in the viewer; drive and read them the same way.
        SetProcessDPIAware();
        ASSERT_TRUE(ViewerWindows().empty()) << "a viewer from an earlier test still runs";
    }

    ViewerApp app;
};
