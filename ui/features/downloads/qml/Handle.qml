// The reorder handle around a queued task's thumbnail. A vertical drag carries the task's id
// (`reorderId`) to the rows' drop areas (keys: "kestova/download-task"); while it runs the
// dragged picture is the thumbnail at 85 % and the place it left shows it at 40 %. A press gives
// it the keyboard focus (an accent ring over the thumbnail); Alt+Up and Alt+Down ask for a move
// by -1 and +1. Accessible as a button named `label`, which is also its tooltip.
import QtQuick
import Kestova.Design
import Kestova.Controls

Item {
    id: handle
    property string reorderId
    property string label
    property string path
    property bool audio: false
    readonly property bool dragging: drag.active
    signal moveRequested(int step)

    implicitWidth: thumb.width
    implicitHeight: thumb.height
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.focusable: true

    Keys.onPressed: (event) => {
        if (!(event.modifiers & Qt.AltModifier)) return
        if (event.key === Qt.Key_Up) { event.accepted = true; handle.moveRequested(-1) }
        else if (event.key === Qt.Key_Down) { event.accepted = true; handle.moveRequested(1) }
    }

    Thumb {
        id: thumb
        path: handle.path
        audio: handle.audio
        opacity: drag.active ? 0.4 : 1
    }
    Rectangle {
        objectName: "handleFocusRing"
        anchors.fill: thumb
        radius: 12
        color: "transparent"
        border.width: 2
        border.color: KvTheme.accent
        visible: handle.activeFocus
    }

    // The picture that follows the pointer; it lives in the window while dragged so that no
    // clipping list hides it.
    Thumb {
        id: proxy
        objectName: "handleDragProxy"
        path: handle.path
        audio: handle.audio
        width: thumb.width
        opacity: 0.85
        visible: drag.active
        property string reorderId: handle.reorderId
        Drag.active: drag.active
        Drag.keys: ["kestova/download-task"]
        Drag.hotSpot.x: width / 2
        Drag.hotSpot.y: height / 2
    }

    DragHandler {
        id: drag
        target: proxy
        xAxis.enabled: false  // horizontal movements belong to other gestures
        cursorShape: Qt.ClosedHandCursor
        onActiveChanged: {
            const win = handle.Window.window
            if (active && win) {
                const p = handle.mapToItem(win.contentItem, 0, 0)
                proxy.parent = win.contentItem
                proxy.x = p.x
                proxy.y = p.y
                proxy.z = 1000000
            } else {
                proxy.Drag.drop()
                proxy.parent = handle
                proxy.x = 0
                proxy.y = 0
            }
        }
    }
    TapHandler {
        onPressedChanged: if (pressed) handle.forceActiveFocus(Qt.MouseFocusReason)
    }
    HoverHandler {
        id: hover
        cursorShape: Qt.OpenHandCursor
        onHoveredChanged: {
            if (hovered && handle.label !== "") tipTimer.restart()
            else { tipTimer.stop(); handle.hideTip() }
        }
    }

    property Item tip: null
    Timer {
        id: tipTimer
        interval: KvTheme.tooltipDelay
        onTriggered: {
            handle.hideTip()
            const win = handle.Window.window
            if (win && hover.hovered && !drag.active)
                handle.tip = tipComponent.createObject(win.contentItem, { target: handle, text: handle.label })
        }
    }
    Component {
        id: tipComponent
        KvToolTip {}
    }
    function hideTip() {
        if (tip) { tip.destroy(); tip = null }
    }
    Component.onDestruction: hideTip()
}
