// The downloads screens' button: an optional icon and a one-line label; primary is the accent
// fill with dark bold text, secondary the surface with a border. Without an action (`actionable`
// false) it shows at half opacity and does not react.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views

Pressable {
    id: root
    property string label
    property bool primary: false
    property int icon: 0
    signal triggered()

    implicitHeight: 40
    implicitWidth: content.implicitWidth + 32
    radius: 8
    semanticLabel: label
    opacity: actionable ? 1 : 0.5
    onTapped: root.triggered()

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: root.primary ? KvTheme.accent : KvTheme.colors.surface
        border.width: root.primary ? 0 : 1
        border.color: KvTheme.colors.border
    }
    Row {
        id: content
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - 24)
        spacing: 8
        KvIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.icon !== 0
            icon: root.icon
            size: 18
            color: root.primary ? "#062320" : KvTheme.colors.text
        }
        KvText {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, root.width - 24 - (root.icon !== 0 ? 26 : 0))
            size: 13.5
            style: root.primary ? KvType.labelStrong : KvType.label
            font.weight: root.primary ? Font.Bold : Font.DemiBold
            color: root.primary ? "#062320" : KvTheme.colors.text
            elide: Text.ElideRight
            maximumLineCount: 1
            text: root.label
        }
    }
}
