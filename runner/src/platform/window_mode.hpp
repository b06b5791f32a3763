// The main window's modes for the screen tools: the overlay (a borderless window that stays above
// the others over one rectangle of the screen, optionally with rounded corners and optionally
// without taking the focus), the way back, and the exclusion from screen captures.
//
// Threads: the UI thread.
#pragma once

#include <QtCore/QRect>
#include <QtCore/Qt>

#include "platform/screen_rect.hpp"

class QWindow;

namespace kestova::runner::platform {

// What the overlay changes, as it was before.
struct SavedWindow {
    Qt::WindowFlags flags;
    Qt::WindowStates states;
    QRect geometry;  // device-independent pixels, the window's normal placement
    bool visible = true;
    QSize minimumSize;  // lifted in overlay mode: the bar is smaller than the app's minimum
};

SavedWindow save_window(const QWindow* window);

// Restores a minimised window, makes it frameless and topmost over `area` (physical pixels), with
// corners of `radius` pixels rounded off (0: square), and when `activate` brings it to the front
// with the keyboard focus; without `activate` it takes no focus and the active window stays.
void show_as_overlay(QWindow* window, const ScreenRect& area, int radius, bool activate);

// Undoes show_as_overlay(): the whole window again, the saved flags, placement and states (the
// caller minimises it again where it was not shown).
void restore_window(QWindow* window, const SavedWindow& saved);

// Hides the window from screen captures and recordings; false where the system cannot (X11 has no
// such setting: the window shows in every capture).
bool exclude_from_capture(QWindow* window, bool on);

// The system's default sound.
void beep();

}  // namespace kestova::runner::platform
