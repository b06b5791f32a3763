// A segmented choice, 24 high: one labelled segment per entry, the selected one in its colours
// (`selectedColors` / `selectedTextColors`, one per segment, else dark grey and white). A tap on
// any segment, the selected one too, calls `changeAction` with its index. With `expand` the row
// takes the width it is given and the segments share it equally.
import QtQuick
import QtQuick.Layouts
import Kestova.Dj

Rectangle {
    id: root

    property var labels: []
    property int selected: -1
    // A function taking the chosen index; without it the segments do not react.
    property var changeAction: null
    property real textSize: 10.5
    property var selectedColors: []
    property var selectedTextColors: []
    property bool expand: false

    readonly property bool active: typeof changeAction === "function"
    readonly property int count: labels ? labels.length : 0

    height: 24
    implicitHeight: height
    implicitWidth: row.implicitWidth + 2
    Layout.fillWidth: expand
    radius: 3
    color: "transparent"
    border.width: 1
    border.color: "#333333"

    Row {
        id: row
        x: 1
        y: 1
        height: 22
        Repeater {
            model: root.count
            Row {
                id: cell
                required property int index
                height: 22
                Rectangle {
                    visible: cell.index > 0
                    width: 1
                    height: 22
                    color: "#333333"
                }
                Hover {
                    id: segment
                    readonly property bool chosen: cell.index === root.selected
                    readonly property djLook look: DjPro.segmentLook(chosen, cell.index, root.selectedColors,
                                                                     root.selectedTextColors)
                    objectName: "djSegment" + cell.index
                    height: 22
                    width: root.expand
                           ? Math.max(0, (root.width - 2 - (root.count - 1)) / Math.max(1, root.count))
                           : Math.ceil(segmentText.implicitWidth) + 20
                    tapAction: root.active ? () => root.changeAction(cell.index) : null
                    accessibleLabel: String(root.labels[cell.index])
                    Accessible.selected: chosen

                    // Inside the frame the outer segments keep its rounded corners (radius 2).
                    Rectangle {
                        anchors.fill: parent
                        radius: (cell.index === 0 || cell.index === root.count - 1) ? 2 : 0
                        color: segment.look.fill
                    }
                    Rectangle {
                        visible: root.count > 1 && (cell.index === 0 || cell.index === root.count - 1)
                        x: cell.index === 0 ? parent.width / 2 : 0
                        width: parent.width / 2
                        height: parent.height
                        color: segment.look.fill
                    }
                    DjText {
                        id: segmentText
                        anchors.centerIn: parent
                        width: Math.min(implicitWidth, Math.max(0, parent.width - 4))
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        djStyle: DjPro.text(root.textSize, { weight: 700, tracking: 0.04, c: segment.look.ink })
                        text: String(root.labels[cell.index])
                        Accessible.ignored: true
                    }
                }
            }
        }
    }
}
