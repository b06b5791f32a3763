// A deck's transport button (CUE, SET CUE, …), 38 high; with `warning` an amber "!" badge sits
// outside its top-right corner.
import QtQuick
import Kestova.Dj

Hover {
    id: root

    property string label
    property bool warning: false
    property string accessibilityLabel

    readonly property djLook look: DjPro.transportButtonLook(active, hovered, focused)

    width: 64
    height: 38
    implicitWidth: width
    implicitHeight: height
    accessibleLabel: accessibilityLabel !== "" ? accessibilityLabel : label

    Rectangle {
        anchors.fill: parent
        radius: 3
        color: root.look.fill
        border.width: 1
        border.color: root.look.border
    }
    DjText {
        anchors.centerIn: parent
        width: Math.min(implicitWidth, Math.max(0, root.width - 8))
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        maximumLineCount: 1
        djStyle: DjPro.text(12, { weight: 700, tracking: 0.06, c: root.look.ink })
        text: root.label
        Accessible.ignored: true
    }
    Rectangle {
        objectName: "djWarningBadge"
        visible: root.warning
        x: root.width + 4 - width
        y: -6
        width: 14
        height: 14
        radius: 2
        color: DjPro.amber
        DjText {
            anchors.centerIn: parent
            djStyle: DjPro.text(10, { weight: 700, c: DjPro.amberInk })
            text: "!"
            Accessible.ignored: true
        }
    }
}
