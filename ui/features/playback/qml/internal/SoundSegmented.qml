// A row of segments, one per value of `values`; the segment equal to `selectedValue` is marked
// (none when no value equals it). `labelOf(value)` gives each label; `chosen(value)` on a tap.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views
import Kestova.Playback

Rectangle {
    id: root
    // The colour set it draws with: the theme's, or the dark player's fixed dark set.
    property var colors: KvTheme.colors
    property var values: []
    property real selectedValue: 0
    property var labelOf: function (v) { return String(v) }
    signal chosen(real value)

    height: 36
    radius: 10
    color: root.colors.hover
    border.width: 1
    border.color: root.colors.border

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
                    color: root.colors.surfaceRaised
                    border.width: 1
                    border.color: root.colors.borderStrong
                }
                KvText {
                    id: label
                    anchors.centerIn: parent
                    style: KvType.monoStyle(12, segment.isOn ? 700 : 500)
                    text: root.labelOf(segment.modelData)
                    color: segment.isOn ? root.colors.text : root.colors.textSecondary
                }
            }
        }
    }
}
