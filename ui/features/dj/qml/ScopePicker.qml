// The party scope: a framed face with the current scope's label; a click opens the scope menu in
// the window's overlay (all music, the folders, the genres). Closing it without a choice changes
// nothing.
import QtQuick
import QtQuick.Controls
import Kestova.Controls
import Kestova.Design
import Kestova.Dj
import Kestova.L10n

Hover {
    id: picker
    readonly property var t: L10n.texts
    property string label
    // Each: text, value, dim, divider.
    property var items: []
    signal pick(string value)

    height: 24
    tapAction: () => menu.open()
    accessibleLabel: t.djSrcScopeCaption + ", " + label

    Rectangle {
        anchors.fill: parent
        radius: 3
        color: picker.hovered ? DjPro.veryDarkGrey : "transparent"
        border.width: 1
        border.color: picker.focused ? DjPro.lightGrey : "#333333"
    }
    Row {
        x: 8
        height: parent.height
        width: parent.width - 16
        spacing: 6
        DjText {
            id: caption
            anchors.verticalCenter: parent.verticalCenter
            djStyle: DjPro.cap()
            text: picker.t.djSrcScopeCaption
            Accessible.ignored: true
        }
        DjText {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, parent.width - caption.width - arrow.width - 12)
            elide: Text.ElideRight
            maximumLineCount: 1
            djStyle: DjPro.text(11, { weight: 600 })
            text: picker.label
            Accessible.ignored: true
        }
        KvIcon {
            id: arrow
            anchors.verticalCenter: parent.verticalCenter
            icon: KvIcons.regular(0xE136)  // caret-down
            size: 12
            color: DjPro.lightGrey
            Accessible.ignored: true
        }
    }

    // The tooltip, laid over the window while the pointer rests on the face.
    property Item _tip: null
    Timer {
        id: tipTimer
        interval: KvTheme.tooltipDelay
        onTriggered: {
            picker._hideTip()
            const win = picker.Window.window
            if (win && picker.hovered && !menu.visible)
                picker._tip = tipComponent.createObject(win.contentItem, { target: picker, text: picker.t.djSrcScopeTip })
        }
    }
    onHoveredChanged: if (hovered) tipTimer.restart(); else { tipTimer.stop(); _hideTip() }
    Component.onDestruction: _hideTip()
    function _hideTip() { if (_tip) { _tip.destroy(); _tip = null } }
    Component { id: tipComponent; KvToolTip {} }

    Popup {
        id: menu
        objectName: "djScopeMenu"
        parent: Overlay.overlay
        padding: 4
        width: Math.max(picker.width, 220)
        onAboutToShow: {
            picker._hideTip()
            const p = picker.mapToItem(Overlay.overlay, 0, picker.height + 2)
            const h = Math.min(list.contentHeight + 8, Overlay.overlay.height - 16)
            x = Math.max(8, Math.min(p.x, Overlay.overlay.width - width - 8))
            y = p.y + h <= Overlay.overlay.height - 8 ? p.y : Math.max(8, p.y - picker.height - 4 - h)
        }
        background: Rectangle { color: DjPro.veryDarkGrey; radius: 3; border.width: 1; border.color: "#333333" }
        contentItem: ListView {
            id: list
            implicitHeight: Math.min(contentHeight, Overlay.overlay ? Overlay.overlay.height - 24 : contentHeight)
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: picker.items
            delegate: Item {
                id: entry
                required property var modelData
                required property int index
                width: ListView.view.width
                height: modelData.divider ? 16 : 30
                Rectangle {
                    visible: entry.modelData.divider
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    height: 1
                    color: "#333333"
                }
                Hover {
                    visible: !entry.modelData.divider
                    objectName: "djScopeItem" + entry.index
                    anchors.fill: parent
                    tapAction: () => { menu.close(); picker.pick(entry.modelData.value) }
                    accessibleLabel: entry.modelData.text
                    Rectangle { anchors.fill: parent; radius: 2; color: parent.hovered ? DjPro.darkerGrey : "transparent" }
                    DjText {
                        x: 10
                        width: parent.width - 20
                        anchors.verticalCenter: parent.verticalCenter
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        djStyle: DjPro.text(12, { c: entry.modelData.dim ? DjPro.dimGrey : DjPro.nearWhite })
                        text: entry.modelData.text
                        Accessible.ignored: true
                    }
                }
            }
        }
    }
}
