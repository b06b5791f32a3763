// A round icon button: `icon` (a glyph of KvIcons) centred on a disc of `fill`. Callers pass
// `diameter` 52 or 56; the glyph is 24 px unless `iconSize` says otherwise. `actionable: false`
// draws the glyph at 40 % and takes no tap.
import QtQuick
import Kestova.Design

Pressable {
    id: root

    property int icon: 0
    property string label
    property color fill: KvTheme.colors.surfaceRaised
    property color iconColor: KvTheme.colors.text
    property real diameter: 52
    property real iconSize: 24

    implicitWidth: diameter
    implicitHeight: diameter
    radius: 999
    pressScale: 0.88
    semanticLabel: label
    tooltip: label

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: root.fill
        Behavior on color { ColorAnimation { duration: KvMotion.d(160) } }
    }
    KvIcon {
        anchors.centerIn: parent
        icon: root.icon
        size: root.iconSize
        color: root.actionable ? root.iconColor
                               : Qt.rgba(root.iconColor.r, root.iconColor.g, root.iconColor.b, 0.4)
    }
}
