// What the X server shows of a window, read with the X tools (xwininfo,
// xprop) rather than through the toolkit: where the window manager drew the
// window's frame, and the desktop's available area (its work area, less task
// bars and panels). All in device pixels. For the tests that run under Xvfb
// with a window manager (tests/support/ondesktops).
#pragma once

#include <QRect>
#include <QString>

#include <optional>

namespace qd70test {

// The frame around the X window (a top-level window's winId()) once the
// window manager has drawn it: the window mapped and its frame extents set;
// none before, and none when the X tools failed (LastToolError() says why).
// Meant to be polled: a failure here is not a test failure by itself.
std::optional<QRect> DrawnFrame(unsigned long window);

// True once the X window is no longer mapped; polled as DrawnFrame() is.
bool Unmapped(unsigned long window);

// The last failure of an X tool, for a poll that never succeeded.
QString LastToolError();

// The work area of the desktop (the root window's _NET_WORKAREA).
QRect WorkArea();

// "1186x737 at 91,8".
QString RectText(const QRect &rect);

} // namespace qd70test
