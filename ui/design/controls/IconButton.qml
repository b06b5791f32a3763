// A Pressable holding one KvIcon: the small square or round icon buttons of bars and rows.
// `icon`/`alternate`/`showAlternate` as in KvIcon; `label` is the accessibility label and tooltip.
import QtQuick
import Kestova.Design

Pressable {
    id: root

    property int icon: 0
    property int alternate: 0
    property bool showAlternate: false
    property real iconSize: 18
    property color iconColor: KvTheme.colors.textMuted
    property string label

    implicitWidth: 32
    implicitHeight: 32
    radius: 999
    hoverColor: KvTheme.colors.hover
    semanticLabel: label
    tooltip: label

    KvIcon {
        anchors.centerIn: parent
        icon: root.icon
        alternate: root.alternate
        showAlternate: root.showAlternate
        size: root.iconSize
        color: root.actionable ? root.iconColor
                               : Qt.rgba(root.iconColor.r, root.iconColor.g, root.iconColor.b, 0.4)
    }
}
