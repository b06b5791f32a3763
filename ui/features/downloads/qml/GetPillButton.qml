// The phone form of the downloads button: 52 high, fully rounded, content centred.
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

    implicitHeight: 52
    implicitWidth: content.implicitWidth + 40
    radius: 26
    semanticLabel: label
    opacity: actionable ? 1 : 0.5
    onTapped: root.triggered()

    Rectangle {
        anchors.fill: parent
        radius: 26
        color: root.primary ? "#35C9BD" : KvTheme.colors.surface
        border.width: root.primary ? 0 : 1
        border.color: KvTheme.colors.border
    }
    Row {
        id: content
        anchors.centerIn: parent
        spacing: 8
        KvIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.icon !== 0
            icon: root.icon
            size: 20
            color: root.primary ? "#062320" : KvTheme.colors.text
        }
        KvText {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, root.width - 40 - (root.icon !== 0 ? 28 : 0))
            size: 15
            style: KvType.labelStrong
            font.weight: root.primary ? Font.Bold : Font.DemiBold
            color: root.primary ? "#062320" : KvTheme.colors.text
            elide: Text.ElideRight
            maximumLineCount: 1
            text: root.label
        }
    }
}
