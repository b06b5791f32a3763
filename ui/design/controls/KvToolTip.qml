// A tooltip bubble laid over the window: placed under `target` (above it when there is no room
// below), centred on it and kept inside the window. Created and destroyed by Pressable.
import QtQuick
import Kestova.Design

Rectangle {
    id: tip
    property Item target
    property string text

    objectName: "kvToolTip"
    z: 1000000
    width: Math.min(label.implicitWidth + 16, 360)
    height: label.implicitHeight + 8
    radius: KvTheme.tooltipRadius
    color: KvTheme.colors.surfaceRaised
    border.color: KvTheme.colors.popupBorder
    border.width: 1
    opacity: 0
    enabled: false  // never takes the pointer

    function place() {
        if (!target || !parent) return
        const p = target.mapToItem(parent, 0, 0)
        const below = p.y + target.height + 6
        const above = p.y - height - 6
        y = below + height <= parent.height || above < 0 ? below : above
        x = Math.max(4, Math.min(parent.width - width - 4, p.x + (target.width - width) / 2))
    }

    Text {
        id: label
        anchors.centerIn: parent
        width: Math.min(implicitWidth, 344)
        text: tip.text
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: KvTheme.colors.text
        font.family: KvType.family
        font.pixelSize: 12
        font.weight: Font.DemiBold
    }

    NumberAnimation on opacity { to: 1; duration: KvMotion.d(120) }
    Component.onCompleted: place()
}
