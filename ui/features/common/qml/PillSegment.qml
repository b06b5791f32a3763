// One value among a few, as segments of one pill: the selected segment filled with the raised
// surface. `options` is a list of { value, label }; tapping another segment emits `changed`.
import QtQuick
import Kestova.Design
import Kestova.Controls

Rectangle {
    id: seg
    property var options: []
    property var selected
    property var colors: KvTheme.colors
    signal changed(var value)

    implicitWidth: row.width + 8
    implicitHeight: 36
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: "transparent"
    border.width: 1
    border.color: seg.colors.border

    Row {
        id: row
        x: 4
        y: 3
        height: seg.height - 6
        Repeater {
            model: seg.options
            Pressable {
                id: segment
                required property var modelData
                readonly property bool current: modelData.value === seg.selected
                objectName: seg.objectName !== "" ? seg.objectName + "_" + modelData.value : ""
                width: caption.implicitWidth + 28
                height: row.height
                radius: height / 2
                pressScale: 0.97
                semanticLabel: modelData.label
                selected: current
                actionable: !current
                cursorShape: current ? Qt.ArrowCursor : Qt.PointingHandCursor
                onTapped: seg.changed(modelData.value)
                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    color: segment.current ? seg.colors.surfaceRaised : "transparent"
                    Behavior on color { ColorAnimation { duration: KvMotion.d(120) } }
                }
                KvText {
                    id: caption
                    anchors.centerIn: parent
                    style: KvType.labelStrong
                    size: 13
                    text: segment.modelData.label
                    color: segment.current ? seg.colors.text : seg.colors.textMuted
                    Behavior on color { ColorAnimation { duration: KvMotion.d(120) } }
                }
            }
        }
    }
}
