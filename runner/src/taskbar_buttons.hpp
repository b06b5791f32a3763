// The runner's end of "kestova/taskbar": the three thumbnail-toolbar buttons (previous, play or
// pause, next) that the UI describes with "update".
//
// "update" takes a map: "enabled", "playing", "hasPrevious", "hasNext" (true only when present and
// the boolean true) and "tips" (a list whose first four items, where they are texts, replace the
// previous, play, pause and next tips; other items leave their tip). It answers success without a
// value; any other argument is answered with the error "bad-arguments" and changes nothing; any
// other method is not implemented. thumb_buttons() is what the toolbar shows for a state.
//
// This platform has no thumbnail toolbar: the state is kept, nothing is shown, and "pressed" is
// never sent to the UI (press_argument() names what a press of a button would send).
//
// Threads: the UI thread.
#pragma once

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <array>
#include <optional>

namespace kestova::runner {

struct TaskbarButtonState {
    bool enabled = false, playing = false, hasPrevious = false, hasNext = false;
    std::array<QString, 4> tips;  // previous, play, pause, next
    bool operator==(const TaskbarButtonState&) const = default;
};

// Applies an "update" argument; false (and nothing changed) when it is not a map.
bool apply_taskbar_update(TaskbarButtonState& state, const QVariant& argument);

struct ThumbButton {
    enum class Shown { hidden, disabled, enabled };
    int id = 0;               // 1 previous, 2 play/pause, 3 next
    char16_t glyph = 0;       // in the system's icon font
    QString tip;
    Shown shown = Shown::hidden;
    bool operator==(const ThumbButton&) const = default;
};
std::array<ThumbButton, 3> thumb_buttons(const TaskbarButtonState& state);

// The "pressed" argument of a button id: "previous", "toggle", "next"; none for other ids.
std::optional<QString> press_argument(int buttonId);

// Serves the channel; the state stays here for the process's life.
void install_taskbar_channel();
const TaskbarButtonState& taskbar_state();

}  // namespace kestova::runner
