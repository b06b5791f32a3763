// The one wrapper of every clickable control: a hover fill, a slight shrink while pressed, an
// accent focus ring for keyboard users, Enter and Space activation (key repeats included), a
// tooltip after the theme's delay, and button semantics for assistive technology.
//
// The content goes in as children; size the Pressable (width/height or implicit sizes) yourself.
// Children that handle the pointer themselves (a nested Pressable) keep their own clicks.
//
// `actionable` says whether the control has a tap or double-tap action: false draws and reports it
// disabled (no hover fill, no shrink, no Enter/Space, arrow cursor) while `longPressed` still fires.
// `enabled: false` (the Item's own) switches everything off, long press included.
// A double click gives `tapped` for its first click and then `doubleTapped`.
// `longPressed` carries the press point in the Pressable's own coordinates (a menu opens there);
// a long press gives no `tapped` at its release. It comes from the same mouse area that takes the
// click: a second handler for the long press over it would steal the release from a real mouse.
import QtQuick
import Kestova.Design

Item {
    id: root

    property bool actionable: true
    property string semanticLabel
    property string tooltip
    property real radius: 0
    property color hoverColor: "transparent"
    property real pressScale: 0.97
    property bool selected: false
    // The pointer over an active control; window buttons keep the arrow.
    property int cursorShape: Qt.PointingHandCursor

    signal tapped()
    signal doubleTapped()
    signal longPressed(point position)

    readonly property bool active: enabled && actionable
    readonly property bool hovered: hover.hovered
    readonly property bool pressed: active && mouse.pressed
    // The keyboard focus highlight: only Tab (or a programmatic focus) gives a Pressable the focus.
    readonly property bool focused: activeFocus && active

    activeFocusOnTab: active
    scale: pressed && !KvMotion.reduced ? pressScale : 1
    Behavior on scale {
        NumberAnimation { duration: 90; easing.type: Easing.Bezier; easing.bezierCurve: KvMotion.standard }
    }

    Accessible.role: Accessible.Button
    Accessible.name: semanticLabel
    Accessible.selected: selected
    Accessible.focusable: active
    Accessible.onPressAction: root.activate()

    function activate() {
        if (!active) return
        try {
            tapped()
        } catch (e) {
            console.warn("Pressable", semanticLabel, "tap failed:", e)
        }
    }

    Keys.onPressed: (event) => {
        if (!root.active) return
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            root.activate()
        }
    }

    Rectangle {
        id: fill
        objectName: "pressableFill"
        z: -2
        anchors.fill: parent
        radius: Math.min(root.radius, Math.min(width, height) / 2)
        color: root.hoverColor
        opacity: root.hovered && root.active ? 1 : 0
        visible: opacity > 0
        Behavior on opacity {
            NumberAnimation { duration: 80; easing.type: Easing.Bezier; easing.bezierCurve: KvMotion.standard }
        }
    }

    MouseArea {
        id: mouse
        z: -1
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        pressAndHoldInterval: 500
        onClicked: root.activate()
        onDoubleClicked: {
            if (!root.active) return
            try { root.doubleTapped() } catch (e) { console.warn("Pressable double tap failed:", e) }
        }
        onPressAndHold: (press) => {
            try { root.longPressed(Qt.point(press.x, press.y)) } catch (e) { console.warn("Pressable long press failed:", e) }
        }
        onPressed: tipTimer.stop()
    }

    HoverHandler {
        id: hover
        cursorShape: root.active ? root.cursorShape : Qt.ArrowCursor
    }

    // Foreground: a 2 px accent ring drawn outside the box, 1 px clear of its edge.
    Rectangle {
        objectName: "pressableFocusRing"
        z: 1000
        anchors.fill: parent
        anchors.margins: -3
        radius: root.radius > 0 ? Math.min(root.radius, Math.min(width, height) / 2) + 3 : 0
        color: "transparent"
        border.width: 2
        border.color: KvTheme.accent
        opacity: root.focused ? 1 : 0
        visible: opacity > 0
        Behavior on opacity {
            NumberAnimation { duration: 80; easing.type: Easing.Bezier; easing.bezierCurve: KvMotion.standard }
        }
    }

    // The tooltip is made only while it shows, so a long list of entries costs nothing until hovered.
    property Item _tip: null
    Timer {
        id: tipTimer
        interval: KvTheme.tooltipDelay
        onTriggered: root._showTip()
    }
    onHoveredChanged: {
        if (hovered && tooltip !== "") tipTimer.restart()
        else { tipTimer.stop(); _hideTip() }
    }
    onTooltipChanged: if (_tip) _tip.text = tooltip
    onVisibleChanged: if (!visible) { tipTimer.stop(); _hideTip() }
    Component.onDestruction: _hideTip()

    Component {
        id: tipComponent
        KvToolTip {}
    }
    function _showTip() {
        _hideTip()
        const win = root.Window.window
        if (!win || tooltip === "" || !hovered) return
        _tip = tipComponent.createObject(win.contentItem, { target: root, text: tooltip })
    }
    function _hideTip() {
        if (_tip) { _tip.destroy(); _tip = null }
    }
}
