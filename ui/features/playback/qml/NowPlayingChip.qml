// An information chip: an icon and a short label on a translucent pill, highlighted while
// `active`. With `tappable` it is a Pressable that reports `tapped` and shows its tooltip on hover;
// without, a plain view that ignores the pointer.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views

Item {
    id: root

    property int icon: 0
    property string label
    property string tooltip
    property bool active: false
    property bool tappable: false
    property var colors: KvTheme.colors
    signal tapped()

    implicitWidth: row.implicitWidth + 24
    implicitHeight: 30
    width: implicitWidth
    height: 30

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(root.colors.background.r, root.colors.background.g, root.colors.background.b, 0.35)
        border.width: 1
        border.color: root.active ? root.colors.playLine
                                  : Qt.rgba(root.colors.text.r, root.colors.text.g, root.colors.text.b, 0.18)
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        KvIcon {
            visible: root.icon !== 0
            anchors.verticalCenter: parent.verticalCenter
            icon: root.icon
            size: 15
            color: root.active ? root.colors.playText : root.colors.text
        }
        KvText {
            anchors.verticalCenter: parent.verticalCenter
            style: KvType.captionStrong
            size: 12.5
            text: root.label
            color: root.active ? root.colors.playText : root.colors.text
        }
    }
    Loader {
        anchors.fill: parent
        active: root.tappable
        sourceComponent: Pressable {
            objectName: "chipPress"
            radius: 999
            semanticLabel: root.tooltip.length > 0 ? root.tooltip : root.label
            tooltip: root.tooltip
            hoverColor: Qt.rgba(1, 1, 1, 0.06)
            onTapped: {
                try { root.tapped() } catch (e) { console.warn("chip: " + e) }
            }
        }
    }
}
