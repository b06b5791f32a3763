// A small text button: the label in the label style, pill-shaped; `strong` draws it in the play
// colour.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views

Pressable {
    id: root
    property string label
    property bool strong: false
    implicitWidth: text.implicitWidth + 24
    implicitHeight: 30
    width: implicitWidth
    height: implicitHeight
    radius: 999
    semanticLabel: label
    hoverColor: KvTheme.colors.hover
    KvText {
        id: text
        anchors.centerIn: parent
        style: KvType.labelStrong
        color: root.strong ? KvTheme.colors.playText : KvTheme.colors.textSecondary
        text: root.label
    }
}
