// A pill button of the watch screen's controls bar: 36 px high, at least 36 px wide, an icon (or
// other content) and an optional short text; drawn active (a light tint) while its menu is open.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views

Pressable {
    id: pill
    property int icon: 0
    property string text
    property string label
    property bool active: false
    property bool bordered: false
    property var colors: KvTheme.darkColors
    default property alias content: extra.data

    implicitHeight: 36
    implicitWidth: Math.max(36, row.implicitWidth + 20)
    radius: 18
    hoverColor: Qt.rgba(1, 1, 1, 0.08)
    semanticLabel: label
    tooltip: label
    selected: active

    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        color: pill.active ? Qt.rgba(1, 1, 1, 0.16) : "transparent"
        border.width: pill.bordered ? 1 : 0
        border.color: Qt.rgba(1, 1, 1, 0.22)
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Item {
            id: extra
            visible: children.length > 0
            width: visible ? 24 : 0
            height: 24
            anchors.verticalCenter: parent.verticalCenter
        }
        KvIcon {
            visible: pill.icon !== 0
            anchors.verticalCenter: parent.verticalCenter
            icon: pill.icon
            size: 20
            color: pill.colors.text
        }
        KvText {
            visible: pill.text !== ""
            anchors.verticalCenter: parent.verticalCenter
            style: KvType.captionStrong
            text: pill.text
            color: pill.colors.text
        }
    }
}
