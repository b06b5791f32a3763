// A row of segments, one per value of `values`; the segment equal to `selectedValue` is marked
// (none when no value equals it). `labelOf(value)` gives each label; `chosen(value)` on a tap.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views
import Kestova.Playback

Rectangle {
    id: root
    property var values: []
    property real selectedValue: 0
    property var labelOf: function (v) { return String(v) }
    signal chosen(real value)

    height: 36
    radius: 10
    color: KvTheme.colors.hover
    border.width: 1
    border.color: KvTheme.colors.border

    Row {
        anchors.fill: parent
        anchors.margins: 3
        Repeater {
            model: root.values
            Pressable {
                id: segment
                required property var modelData
                readonly property bool isOn: Math.abs(modelData - root.selectedValue) < 1e-9
                width: (root.width - 6) / Math.max(1, root.values.length)
                height: parent.height
                radius: 8
                selected: isOn
                semanticLabel: label.text
                onTapped: root.chosen(modelData)
                Rectangle {
                    anchors.fill: parent
                    radius: 8
                    visible: segment.isOn
                    color: KvTheme.colors.surfaceRaised
                    border.width: 1
                    border.color: KvTheme.colors.borderStrong
                }
                KvText {
                    id: label
                    anchors.centerIn: parent
                    style: KvType.monoStyle(12, segment.isOn ? 700 : 500)
                    text: root.labelOf(segment.modelData)
                    color: segment.isOn ? KvTheme.colors.text : KvTheme.colors.textSecondary
                }
            }
        }
    }
}
