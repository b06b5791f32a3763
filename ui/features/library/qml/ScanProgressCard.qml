// How far the indexer has come: `card` is {heading, percent, fraction, stats: [{value, label}]}.
import QtQuick
import Kestova.Design
import Kestova.Views

Rectangle {
    id: card
    property var card: ({})
    objectName: "scanCard"
    implicitHeight: column.implicitHeight + 40
    radius: 18
    color: KvTheme.colors.surface
    border.color: KvTheme.colors.border

    Column {
        id: column
        x: 20; y: 20
        width: parent.width - 40
        spacing: 14
        Item {
            width: parent.width
            height: heading.implicitHeight
            KvText { id: heading; objectName: "scanHeading"; style: KvType.heading; text: card.card.heading || "" }
            KvText {
                objectName: "scanPercent"
                anchors.right: parent.right
                style: KvType.mono
                font.weight: Font.Bold
                color: KvTheme.colors.accent
                text: card.card.percent || ""
            }
        }
        Rectangle {
            width: parent.width; height: 6; radius: 3
            color: KvTheme.colors.divider
            Rectangle { width: parent.width * (card.card.fraction || 0); height: 6; radius: 3; color: KvTheme.colors.accent }
        }
        Row {
            width: parent.width
            Repeater {
                model: card.card.stats || []
                Column {
                    required property var modelData
                    width: column.width / 4
                    KvText { style: KvType.title; text: modelData.value }
                    KvText { style: KvType.caption; color: KvTheme.colors.textMuted; text: modelData.label }
                }
            }
        }
    }
}
