// One programme's items in listening order, each with its state (done, current, started,
// missing); a tap plays the programme from that item and opens the focus player.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Focus

Column {
    id: panel
    property string name
    property string kind  // empty: the catalogue's kind of the programme
    readonly property var t: L10n.texts
    spacing: 10
    function leave() { vm.leave() }

    ProgramItemsModel { id: vm; host: panel; name: panel.name; kind: panel.kind }

    SectionHeader { width: parent.width; height: 24; title: vm.header }
    Rectangle {
        width: parent.width
        height: list.height + 12
        radius: 16
        color: "transparent"
        border.width: 1
        border.color: KvTheme.colors.border
        Column {
            id: list
            x: 6
            y: 6
            width: parent.width - 12
            Repeater {
                model: vm.rows
                Pressable {
                    id: row
                    required property var modelData
                    required property int index
                    objectName: "focusItem_" + index
                    width: list.width
                    height: 46
                    radius: 10
                    opacity: modelData.missing ? 0.72 : 1
                    actionable: !modelData.missing
                    hoverColor: KvTheme.colors.hover
                    semanticLabel: modelData.title
                    onTapped: vm.play(index)
                    Rectangle { anchors.fill: parent; radius: 10; color: row.modelData.current ? KvTheme.colors.currentRow : "transparent" }
                    KvIcon {
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        size: 20
                        icon: row.modelData.icon === "done" ? KvIcons.fill(0xE184)
                            : row.modelData.icon === "play" ? KvIcons.fill(0xE3D0) : KvIcons.regular(0xE18A)
                        color: row.modelData.icon === "done" ? KvTheme.colors.accent
                             : row.modelData.icon === "play" ? KvTheme.colors.play : KvTheme.colors.textFaint
                    }
                    KvText {
                        x: 40
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - x - durationText.width - 20
                        style: KvType.label
                        font.weight: row.modelData.current ? Font.ExtraBold : Font.DemiBold
                        color: row.modelData.missing ? KvTheme.colors.warning
                             : row.modelData.current ? KvTheme.colors.playText : KvTheme.colors.text
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        text: row.modelData.title
                    }
                    KvText {
                        id: durationText
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        style: KvType.monoStyle(11.5, 500)
                        color: KvTheme.colors.textMuted
                        text: row.modelData.duration
                    }
                }
            }
        }
    }
    KvText { width: parent.width; style: KvType.caption; color: KvTheme.colors.textFaint; wrapMode: Text.Wrap; text: panel.t.fcOrderNote }
}
