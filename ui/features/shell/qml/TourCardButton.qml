// A button of the tour card: 36 high and round; primary on the accent, secondary on the surface
// with a strong border.
import QtQuick
import Kestova.Design
import Kestova.Controls

Pressable {
    id: button
    property string label
    property bool primary: false

    width: text.implicitWidth + 36
    height: 36
    radius: 18
    semanticLabel: label

    Rectangle {
        anchors.fill: parent
        radius: 18
        color: button.primary ? KvTheme.accent : KvTheme.colors.surface
        border.width: button.primary ? 0 : 1
        border.color: KvTheme.colors.borderStrong
        opacity: button.hovered ? 0.88 : 1
    }
    Text {
        id: text
        anchors.centerIn: parent
        text: button.label
        textFormat: Text.PlainText
        font.family: KvType.family
        font.pixelSize: 13 * KvType.scale
        font.weight: KvType.labelStrong.weight
        color: button.primary ? KvTheme.onAccent : KvTheme.colors.text
    }
}
