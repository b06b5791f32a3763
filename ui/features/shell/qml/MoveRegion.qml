// The window-move region of a top bar: a drag that goes past 4 px hands the move to the system
// (so a double-click still reaches us), and a double-click maximises or restores.
import QtQuick

MouseArea {
    id: region
    property QtObject windowLayer
    property point pressedAt
    property bool moving: false
    acceptedButtons: Qt.LeftButton
    onPressed: (mouse) => { pressedAt = Qt.point(mouse.x, mouse.y); moving = false }
    onPositionChanged: (mouse) => {
        if (!pressed || moving || !windowLayer) return
        if (Math.abs(mouse.x - pressedAt.x) + Math.abs(mouse.y - pressedAt.y) < 4) return
        moving = true
        try { windowLayer.startMove() } catch (e) { console.warn("window move failed:", e) }
    }
    onDoubleClicked: {
        try { if (windowLayer) windowLayer.toggleMaximize() } catch (e) { console.warn("maximize failed:", e) }
    }
}
