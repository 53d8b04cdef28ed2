// The host's kinds of source, as the choice tests list them: two camera viewports, two plain ones, and one
// source of the host that is no viewport.
#pragma once

inline const char* const CAM_A = "VANTREL - Viewport [camera:aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa] A";
inline const char* const CAM_B = "VANTREL - Viewport [camera:bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb] B";
inline const char* const PLAIN_1 = "VANTREL - Viewport 1";
inline const char* const PLAIN_2 = "VANTREL - Viewport 2";
inline const char* const RENDER = "VANTREL - Render";
