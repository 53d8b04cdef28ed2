/*
 * Drives a drag with real input and checks the log lines it caused against the path the cursor
 * took. DragSteps yields the visited positions, and ExpectDragCommands compares each neighbouring
 * pair with one logged move. The log is read afresh through the caller's reader each time, so
 * settle it between the two calls to catch late lines.
 */
#include "tests/e2e/camera_drags.h"

#include <gtest/gtest.h>

#include "tests/e2e/viewer_app.h"
#include "tests/e2e/wine_workarounds.h"
#include "tests/sim_host/sim_host_launch.h"

namespace {

std::string Number(int value) {
    return std::to_string(value);
}

}  // namespace

std::vector<std::string> SettledLog(const LogReader& log, DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    std::vector<std::string> lines = log();
    for (;;) {
        Sleep(QUIET_MS);
        std::vector<std::string> now = log();
        // Only line counts are compared, so the reader must return a log that grows and is never
        // rewritten. The deadline is checked after the sleep, so even a zero timeout waits
        // QUIET_MS once.
        if (now.size() == lines.size() || GetTickCount64() > deadline) {
            return now;
        }
        lines = now;
    }
}

std::vector<POINT> DragSteps(InputDriver& input,
                             POINT start,
                             DWORD button,
                             const std::vector<WORD>& keys,
                             const std::vector<POINT>& steps,
                             const LogReader& log,
                             DWORD timeoutMs) {
    std::vector<POINT> visited;
    EXPECT_TRUE(input.MoveTo(start));
    visited.push_back(input.Cursor());
    // Keys go down before the button and come up after it, so the modifiers cover the whole drag.
    for (WORD key : keys) {
        input.KeyDown(key);
    }
    input.Press(button);
    for (const POINT step : steps) {
        // Counted before the move, or a command logged quickly would be missed. A zero move's line
        // also ends the wait.
        const size_t before = log().size();
        EXPECT_TRUE(input.MoveBy(step.x, step.y));
        visited.push_back(input.Cursor());
        EXPECT_TRUE(WaitUntil([&] { return log().size() > before; }, timeoutMs))
            << "no command for the move by " << step.x << "," << step.y;
    }
    input.Release(button);
    for (WORD key : keys) {
        input.KeyUp(key);
    }
    return visited;
}

std::string CommandOrigin(const std::string& line) {
    return line.substr(0, line.find(" bytes="));
}

std::vector<std::string> WithoutZeroMoves(const std::vector<std::string>& lines) {
    std::vector<std::string> moved;
    for (const std::string& line : lines) {
        if (LogField(line, "dx") != "0" || LogField(line, "dy") != "0") {
            moved.push_back(line);
        }
    }
    return moved;
}

void ExpectDragCommands(const std::vector<std::string>& lines,
                        const std::vector<POINT>& visited,
                        int mode,
                        const std::string& origin) {
    for (const std::string& line : lines) {
        EXPECT_EQ(CommandOrigin(line), origin) << line;
        EXPECT_EQ(LogField(line, "version"), "1") << line;
        EXPECT_EQ(LogField(line, "mode"), Number(mode)) << line;
    }
    const std::vector<std::string> moves = WithoutZeroMoves(lines);
    std::string all;
    for (const std::string& line : lines) {
        // Each line must contain " mode=": substr throws when find returns npos.
        all += "\n" + line.substr(line.find(" mode="));
    }
    std::string positions;
    for (const POINT p : visited) {
        positions += " " + Number(p.x) + "," + Number(p.y);
    }
    // Five steps give six positions and five moves. A mismatch returns here, before visited[i + 1]
    // or an empty path's back() is read.
    ASSERT_EQ(moves.size() + 1, visited.size()) << "one command for each move; cursor at" << positions << all;
    int sumX = 0;
    int sumY = 0;
    for (size_t i = 0; i < moves.size(); ++i) {
        SCOPED_TRACE(moves[i]);
        EXPECT_EQ(LogField(moves[i], "dx"), Number(visited[i + 1].x - visited[i].x));
        EXPECT_EQ(LogField(moves[i], "dy"), Number(visited[i + 1].y - visited[i].y));
        sumX += std::stoi(LogField(moves[i], "dx"));
        sumY += std::stoi(LogField(moves[i], "dy"));
    }
    // For steps 12,0 0,9 -7,5 25,-14 -3,-3 the sums are 27 and -3.
    EXPECT_EQ(sumX, visited.back().x - visited.front().x);
    EXPECT_EQ(sumY, visited.back().y - visited.front().y);
}
