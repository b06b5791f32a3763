import QtQuick

// Shown when start-up stops before the main view: what failed, and one way out (exit code 1).
DatabaseProblem {
    glyph: 0xE4E0  // warning
}
