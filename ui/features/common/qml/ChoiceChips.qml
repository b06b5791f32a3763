// One value among a few, as a sideways-scrolling row of chips; the selected chip in the play
// colour's tints. `options` is a list of { value, label }; tapping another chip emits `changed`.
import QtQuick
import Kestova.Design
import Kestova.Controls

Flickable {
    id: chips
    property var options: []
    property var selected
    signal changed(var value)

    implicitHeight: 36
    contentWidth: row.width + 40
    contentHeight: height
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Row {
        id: row
        x: 20
        spacing: 8
        Repeater {
            model: chips.options
            Pressable {
                id: chip
                required property var modelData
                readonly property bool current: modelData.value === chips.selected
                width: caption.implicitWidth + 28
                height: 36
                radius: 18
                semanticLabel: modelData.label
                selected: current
                actionable: !current
                cursorShape: current ? Qt.ArrowCursor : Qt.PointingHandCursor
                onTapped: chips.changed(modelData.value)
                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    color: chip.current ? KvTheme.colors.playSoft : "transparent"
                    border.width: 1
                    border.color: chip.current ? KvTheme.colors.playLine : KvTheme.colors.border
                    Behavior on color { ColorAnimation { duration: KvMotion.d(120) } }
                    Behavior on border.color { ColorAnimation { duration: KvMotion.d(120) } }
                }
                KvText {
                    id: caption
                    anchors.centerIn: parent
                    style: KvType.labelStrong
                    size: 13
                    text: chip.modelData.label
                    color: chip.current ? KvTheme.colors.playText : KvTheme.colors.textSecondary
                    Behavior on color { ColorAnimation { duration: KvMotion.d(120) } }
                }
            }
        }
    }
}
