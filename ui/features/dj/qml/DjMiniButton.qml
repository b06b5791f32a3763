// The small square button (22 by 22): an icon, or else a short text in a box; its tooltip is also
// its accessibility label.
import QtQuick
import Kestova.Controls
import Kestova.Design
import Kestova.Dj

Hover {
    id: root

    property int icon: 0
    property string text
    property string tooltip
    property real size: 22
    // Undefined: the standard colour.
    property var color: undefined

    readonly property bool boxed: icon === 0
    readonly property djLook look: DjPro.miniButtonLook(active, hovered, focused, boxed, color)

    width: size
    height: size
    implicitWidth: size
    implicitHeight: size
    accessibleLabel: tooltip

    Rectangle {
        anchors.fill: parent
        radius: 2
        color: root.look.fill
        border.width: root.look.border.a > 0 ? 1 : 0
        border.color: root.look.border
    }
    KvIcon {
        visible: !root.boxed
        anchors.centerIn: parent
        icon: root.icon
        size: 14
        color: root.look.ink
        Accessible.ignored: true
    }
    DjText {
        visible: root.boxed
        anchors.centerIn: parent
        djStyle: DjPro.text(10.5, { weight: 700, c: root.look.ink })
        text: root.text
        Accessible.ignored: true
    }

    // The standard tooltip, laid over the window while the pointer rests on the button.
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
