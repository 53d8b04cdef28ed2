// What the main window draws itself: band, picture or waiting status, the pin button's face, control colours.
#pragma once

#include <windows.h>

constexpr COLORREF TITLE_TEXT_COLOR = 0xEEE9E6;
constexpr COLORREF STATUS_TEXT_COLOR = 0xAB9B85;
constexpr COLORREF SEPARATOR_COLOR = 0x857300;
constexpr COLORREF PINNED_TEXT_COLOR = 0xFFE500;
constexpr COLORREF UNPINNED_TEXT_COLOR = 0xC3B9AA;

LRESULT OnPaint(HWND hwnd);
LRESULT OnEraseBkgnd();
LRESULT OnDrawItem(const DRAWITEMSTRUCT* item);
LRESULT OnCtlColor(HDC hdc);

// Draws `text` into `rect` with that font, colour and DrawTextW format, on a transparent background.
void DrawTextLine(HDC hdc, const wchar_t* text, const RECT& rect, HFONT font, COLORREF color, UINT format);
