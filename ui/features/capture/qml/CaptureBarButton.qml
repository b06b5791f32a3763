// One button of the overlay's bar: an icon and its label (the icon alone for Close); the filled
// accent look for Save.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views

Pressable {
    id: button
    property int icon: 0
    property string label
    property bool primary: false
    property bool iconOnly: false
    property color iconColor: primary ? "#062320" : KvTheme.colors.text
    width: iconOnly ? 36 : content.implicitWidth + 24
    height: 36
    radius: 18
    pressScale: 0.97
    hoverColor: primary ? "transparent" : KvTheme.colors.hover
    semanticLabel: label
    tooltip: label
    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        visible: button.primary
        color: KvTheme.accent
    }
    Row {
        id: content
        anchors.centerIn: parent
        spacing: 6
        KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: button.icon; size: 16; color: button.iconColor }
        KvText {
            visible: !button.iconOnly
            anchors.verticalCenter: parent.verticalCenter
            style: button.primary ? KvType.labelStrong : KvType.label
            font.weight: button.primary ? Font.Bold : Font.Medium
            color: button.primary ? "#062320" : KvTheme.colors.text
            text: button.label
        }
    }
}
