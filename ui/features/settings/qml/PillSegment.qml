// A row of choices in one pill; the current one filled.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views

Rectangle {
    id: seg
    property var choices: []  // [{value, text}]
    property var value
    signal chosen(var value)
    width: row.width + 8
    height: 40
    radius: 20
    color: KvTheme.colors.surface
    border.color: KvTheme.colors.border
    Row {
        id: row
        x: 4; y: 4
        spacing: 4
        Repeater {
            model: seg.choices
            Pressable {
                required property var modelData
                readonly property bool current: modelData.value === seg.value
                width: caption.implicitWidth + 32
                height: 32
                radius: 16
                semanticLabel: modelData.text
                Accessible.selected: current
                onTapped: if (!current) seg.chosen(modelData.value)
                Rectangle { anchors.fill: parent; radius: 16; color: parent.current ? KvTheme.colors.accentSoft : "transparent" }
                KvText {
                    id: caption
                    anchors.centerIn: parent
                    style: KvType.labelStrong
                    text: parent.modelData.text
                    color: parent.current ? KvTheme.colors.accentText : KvTheme.colors.textSecondary
                }
            }
        }
    }
}
