// The flat button: the label centred in bold capitals-style text on a dark box; `secondary` dims
// the label, `textColor` (when given) colours it while enabled. With `expand` it takes all the
// width a layout offers.
import QtQuick
import QtQuick.Layouts
import Kestova.Dj

Hover {
    id: root

    property string label
    property bool secondary: false
    property bool expand: false
    property real textSize: 11
    // Empty: the label.
    property string accessibilityLabel
    // Undefined: the standard colour.
    property var textColor: undefined

    readonly property djLook look: DjPro.flatButtonLook(active, hovered, focused, secondary, textColor)

    height: 28
    implicitHeight: height
    implicitWidth: Math.ceil(labelText.implicitWidth) + 24
    Layout.fillWidth: expand
    accessibleLabel: accessibilityLabel !== "" ? accessibilityLabel : label

    Rectangle {
        anchors.fill: parent
        radius: 3
        color: root.look.fill
        border.width: 1
        border.color: root.look.border
    }
    DjText {
        id: labelText
        anchors.centerIn: parent
        width: Math.min(implicitWidth, Math.max(0, root.width - 12))
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        maximumLineCount: 1
        djStyle: DjPro.text(root.textSize, { weight: 700, tracking: 0.04, c: root.look.ink })
        text: root.label
        Accessible.ignored: true
    }
}
