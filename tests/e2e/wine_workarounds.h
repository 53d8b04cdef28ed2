// Where Wine on the tests' bare Xvfb (no window manager) behaves unlike Windows, and what the end-to-end
// tests do about it: every settle delay, quiet window and per-program setting, each with its reason.
#pragma once

#include <windows.h>

// Wine takes a key into the receiving thread's key state only when that thread reads the key's message;
// a button pressed at once after it can still be read with the old state (no MK_SHIFT, Alt up).
constexpr DWORD KEY_SETTLE_MS = 100;

// Shortly after a cursor move (its X events reaching the window) Wine was seen to set the modifier keys
// back to the X server's state, where nothing is held: an Alt pressed before that is lost. A key goes
// down only this long after the last move.
constexpr ULONGLONG MOVE_SETTLE_MS = 250;

// Wine moves the X pointer after each SendInput move, and the window's process turns the X motion it
// then sees into one more move of its own, to the same place. Arriving late, that echo would put the
// cursor back where an earlier move had left it; a move is done once its echo has had time to land.
constexpr DWORD ECHO_SETTLE_MS = 80;

// Input reaches the viewer through Wine's X driver with no signal that it has been handled: the host's
// command log counts as final, and input as having sent nothing, once it has stayed unchanged this long.
constexpr DWORD QUIET_MS = 600;

// Without a window manager Wine waits 2 s for one to withdraw every top-level window it hides, so a
// closing viewer would linger. Until this process exits, the viewer's windows are not handed to a window
// manager (Wine's per-program "Managed" setting); the setting goes again at exit. Does nothing on Windows,
// and leaves a setting that someone made on purpose alone.
void LetViewerWindowsCloseAtOnce();
