// A choice pill of the alarm screen: selected on the accent colour.
import QtQuick
import Kestova.Design
import Kestova.Controls

Pressable {
    id: pill
    property string text
    implicitWidth: Math.max(48, label.implicitWidth + 28)
    height: 36
    radius: 18
    semanticLabel: text
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: selected
    Rectangle {
        anchors.fill: parent
        radius: 18
        color: pill.selected ? KvTheme.colors.accent : KvTheme.colors.surfaceRaised
        border.color: pill.selected ? "transparent" : KvTheme.colors.border
    }
    Text {
        id: label
        anchors.centerIn: parent
        text: pill.text
        font: KvType.labelStrong.font
        color: pill.selected ? KvTheme.onAccent : KvTheme.colors.text
    }
}
