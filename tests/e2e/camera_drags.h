// Drags over the viewer and the camera commands they must bring, read from a command log in the simulated
// host's format: whichever host writes it, the same checks apply.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/input_driver.h"

// The log's complete lines as they are now.
using LogReader = std::function<std::vector<std::string>()>;

// The log once it has stayed at the same length for QUIET_MS (or after `timeoutMs` of growth).
std::vector<std::string> SettledLog(const LogReader& log, DWORD timeoutMs);

// A drag from `start` (screen) with `button` and `keys` held, one step at a time; after each step waits up
// to `timeoutMs` for the command it must bring. Returns the cursor's screen positions, the press first.
std::vector<POINT> DragSteps(InputDriver& input,
                             POINT start,
                             DWORD button,
                             const std::vector<WORD>& keys,
                             const std::vector<POINT>& steps,
                             const LogReader& log,
                             DWORD timeoutMs);

// Where a log line came from: "mailslot camera=<id>" or "udp port=<n>...".
std::string CommandOrigin(const std::string& line);

// The commands in `lines` without those of zero moves: the system adds a move at the cursor's place
// after a press or a capture change, and the viewer passes it on as 0, 0 like any other move.
std::vector<std::string> WithoutZeroMoves(const std::vector<std::string>& lines);

// Checks that `lines` are the commands of a drag over `visited`: one for each move, in `mode`, from
// `origin`, with the moved pixels as dx and dy, summing up to the whole way. No step of a drag is zero.
void ExpectDragCommands(const std::vector<std::string>& lines,
                        const std::vector<POINT>& visited,
                        int mode,
                        const std::string& origin);
