// The large button of the converter's dialogs: primary (40 high, accent fill, dark label and
// icon) or secondary (36 high, raised surface with a border). Inert at half opacity without an
// action (`actionable: false`).
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.ToolsStyle

Pressable {
    id: root

    property string label
    property int icon: 0
    property bool primary: false

    height: primary ? 40 : 36
    implicitHeight: height
    implicitWidth: row.implicitWidth + 36
    radius: 6
    hoverColor: primary ? "transparent" : "#26282B"
    pressScale: 0.97
    semanticLabel: label
    opacity: actionable ? 1 : 0.5

    Rectangle {
        anchors.fill: parent
        z: -3
        radius: 6
        color: root.primary ? Tk.accent : "#242528"
        border.width: root.primary ? 0 : 1
        border.color: "#333438"
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        KvIcon {
            visible: root.icon !== 0
            anchors.verticalCenter: parent.verticalCenter
            icon: root.icon
            size: 18
            color: root.primary ? Tk.onAccent : "#ECEDEE"
        }
        TkText {
            anchors.verticalCenter: parent.verticalCenter
            tk: Tk.text(13.5, { c: root.primary ? Tk.onAccent : "#ECEDEE", weight: 600 })
            text: root.label
            maximumLineCount: 1
        }
    }
}
