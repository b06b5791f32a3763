// A small text link: the label in a small muted style, pill-shaped.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views

Pressable {
    id: root
    property string label
    implicitWidth: text.implicitWidth + 20
    implicitHeight: 28
    radius: 999
    pressScale: 0.97
    semanticLabel: label
    hoverColor: KvTheme.colors.hover
    KvText {
        id: text
        anchors.centerIn: parent
        style: KvType.label
        color: KvTheme.colors.textMuted
        text: root.label
    }
}
