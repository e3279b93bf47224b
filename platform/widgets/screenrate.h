// Screen-rate painting for the live windows. A polling loop changes its
// window's values thousands of times a second and pumps messages after each
// step; without a pace every step would repaint the window. Paced, a window
// repaints at most ScreenRate_FramesPerSecond times a second: the widgets'
// own update() calls are gathered into the next frame, nothing is lost, and
// what did not change is not painted.
#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;

constexpr int ScreenRate_FramesPerSecond = 30;

// Paces the repaints of a top-level window from now on, for its lifetime.
// Calling it again for the same window changes nothing.
void ScreenRate_Pace(QWidget *window);

// Applies a change to what a widget shows and asks for a repaint only when
// the shown state (read before and after by shown()) differs: setting a
// value the widget already shows paints nothing.
template <class Shown, class Change> void ScreenRate_UpdateOnChange(QWidget *widget, Shown shown, Change change)
{
    const auto before = shown();
    change();
    if (!(shown() == before))
        widget->update();
}

// Gives a label that shows a changing reading the fixed size of the widest of
// the given texts (and at least its minimum width): a new reading repaints the
// label alone and never lays its window out again.
void ScreenRate_FixSize(QLabel *label, const QStringList &widestTexts);
