// A tall modal sheet rising from the bottom: 32 px top corners in the action sheets' colour, a
// 36 × 4 drag handle and a hosted view; its content is 78 % of the host's height. openWith(view)
// shows a Component in it; a tap on the scrim, Escape or close() closes it and drops the view.
import QtQuick
import Kestova.Design

Item {
    id: root

    property bool opened: false
    readonly property Item content: host.item

    signal closed()

    visible: opened || scrim.opacity > 0
    enabled: opened

    function openWith(view) {
        host.sourceComponent = view
        opened = true
        box.forceActiveFocus()
    }
    function close() {
        if (!opened) return
        opened = false
        try { closed() } catch (e) { console.warn("tall sheet: close failed:", e) }
    }

    Rectangle {
        id: scrim
        anchors.fill: parent
        color: KvTheme.colors.scrim
        opacity: root.opened ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: KvMotion.dialog } }
        MouseArea { anchors.fill: parent; onClicked: root.close() }
    }

    Item {
        id: box
        objectName: "tallSheetBox"
        width: root.width
        height: Math.round(root.height * 0.78)
        y: root.opened ? root.height - height : root.height
        Behavior on y { NumberAnimation { duration: KvMotion.sheetSettle; easing.type: Easing.Bezier; easing.bezierCurve: KvMotion.standard } }
        onYChanged: if (!root.opened && y >= root.height) host.sourceComponent = null
        focus: root.opened
        Keys.onEscapePressed: root.close()

        MouseArea { anchors.fill: parent }  // taps on the sheet do not reach the scrim
        Rectangle {  // top corners 32, the lower edge hidden below
            width: parent.width
            height: parent.height + 32
            radius: 32
            color: KvTheme.colors.dark ? KvTheme.colors.surface : KvTheme.colors.background
        }
        Rectangle {
            id: handle
            y: 10
            anchors.horizontalCenter: parent.horizontalCenter
            width: 36; height: 4; radius: 2
            color: KvTheme.colors.textDisabled
        }
        Loader {
            id: host
            objectName: "tallSheetView"
            y: 22
            width: parent.width
            height: parent.height - y
        }
    }
}
