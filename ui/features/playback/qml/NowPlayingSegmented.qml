// A segmented switch over `values` (labelled by `labels`, same order): a thumb under the selected
// value slides to a new selection; a value not in the list shows no thumb. Tapping another
// segment reports `picked(value)`; the selected segment has no action.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views

Item {
    id: root

    property var values: []
    property var labels: []
    property var selected
    property bool mono: false
    property var colors: KvTheme.colors
    signal picked(var value)

    readonly property int index: values.indexOf(selected)
    readonly property real segment: values.length > 0 ? (width - 6) / values.length : 0

    implicitHeight: 36
    height: 36

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(root.colors.background.r, root.colors.background.g, root.colors.background.b, 0.6)
    }
    Rectangle {
        objectName: "segmentThumb"
        visible: root.index >= 0
        x: 3 + Math.max(0, root.index) * root.segment
        y: 3
        width: root.segment
        height: parent.height - 6
        radius: height / 2
        color: root.colors.surfaceRaised
        Behavior on x {
            NumberAnimation { duration: KvMotion.d(220); easing.type: Easing.Bezier; easing.bezierCurve: KvMotion.standard }
        }
    }
    Repeater {
        model: root.values.length
        delegate: Pressable {
            id: seg
            required property int index
            readonly property bool isSelected: index === root.index
            x: 3 + index * root.segment
            y: 3
            width: root.segment
            height: root.height - 6
            radius: 999
            actionable: !isSelected
            cursorShape: isSelected ? Qt.ArrowCursor : Qt.PointingHandCursor
            semanticLabel: root.labels[index] || ""
            selected: isSelected
            onTapped: root.picked(root.values[index])
            KvText {
                anchors.centerIn: parent
                style: root.mono ? KvType.monoStyle(12, 600) : KvType.captionStrong
                text: root.labels[seg.index] || ""
                color: seg.isSelected ? root.colors.text : root.colors.textMuted
            }
        }
    }
}
