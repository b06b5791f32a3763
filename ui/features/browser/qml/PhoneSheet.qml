// The phone browser's modal bottom sheet: the surface colour, 24 px top corners, at most 85 % of
// the host's height and sized by its content (or a fixed content height), the handle above the
// content. open(component, fixedHeight) shows the view; a tap on the scrim, Escape or close()
// closes it and drops the view. Place it in the window's overlay, above the page view.
import QtQuick
import Kestova.Design

Item {
    id: root
    objectName: "phoneSheetHost"

    property bool opened: false
    property real fixedHeight: 0
    property real bottomInset: 0
    readonly property Item content: host.item

    signal closed()

    visible: opened || scrim.opacity > 0
    enabled: opened

    function open(view, height) {
        fixedHeight = height || 0
        host.sourceComponent = view
        opened = true
        box.forceActiveFocus()
    }
    function close() {
        if (!opened) return
        opened = false
        try { closed() } catch (e) { console.warn("phone sheet: close failed:", e) }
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
        objectName: "phoneSheet"
        readonly property real contentHeight: root.fixedHeight > 0 ? root.fixedHeight
                                                                    : (host.item ? host.item.implicitHeight : 0)
        width: Math.min(640, root.width)
        x: (root.width - width) / 2
        height: Math.min(root.height * 0.85, handle.y + handle.height + 10 + contentHeight + root.bottomInset)
        y: root.opened ? root.height - height : root.height
        Behavior on y { NumberAnimation { duration: KvMotion.sheetSettle; easing.type: Easing.Bezier; easing.bezierCurve: KvMotion.standard } }
        onYChanged: if (!root.opened && y >= root.height) host.sourceComponent = null
        focus: root.opened
        Keys.onEscapePressed: root.close()

        MouseArea { anchors.fill: parent }  // taps on the sheet do not reach the scrim
        Rectangle {  // top corners 24, the lower edge hidden below
            width: parent.width
            height: parent.height + 24
            radius: 24
            color: KvTheme.colors.surface
        }
        PhoneSheetHandle { id: handle; y: 10 }
        Loader {
            id: host
            objectName: "phoneSheetView"
            y: handle.y + handle.height + 10
            width: parent.width
            height: parent.height - y - root.bottomInset
        }
    }
}
