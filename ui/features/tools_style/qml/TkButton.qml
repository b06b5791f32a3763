// The tools' button: accent (`primary`), standard (grey fill and border) or `ghost` (no fill, no
// border); `danger` recolours the label and icon of a button that is not primary. At least 36
// high it uses the large sizes. As wide as its content; the label elides when squeezed.
// `actionable: false` (no action) draws it at 45 % and makes it inert; `tapped` is the action.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.ToolsStyle

Pressable {
    id: root

    property string label
    property int icon: 0
    property bool primary: false
    property bool ghost: false
    property bool danger: false

    readonly property tkButtonLook look: Tk.buttonLook(primary, ghost, danger, height)

    height: 32
    readonly property real iconPart: icon !== 0 ? 16 + 7 : 0
    implicitWidth: iconPart + labelText.implicitWidth + 2 * look.padding
    implicitHeight: height
    width: implicitWidth
    radius: 5
    hoverColor: look.hover
    pressScale: 0.97
    semanticLabel: label
    selected: false
    opacity: actionable ? 1 : 0.45

    Rectangle {
        objectName: "tkButtonBox"
        anchors.fill: parent
        z: -3
        radius: 5
        color: root.look.fill
        border.width: root.ghost ? 0 : 1
        border.color: root.look.border
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 7
        KvIcon {
            visible: root.icon !== 0
            anchors.verticalCenter: parent.verticalCenter
            icon: root.icon
            size: 16
            color: root.look.iconColor
        }
        TkText {
            id: labelText
            objectName: "tkButtonLabel"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, Math.min(implicitWidth, root.width - 2 * root.look.padding - root.iconPart))
            tk: Tk.text(root.look.labelSize, { c: root.look.labelColor, weight: root.look.weight })
            text: root.label
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
