// The chapters side panel: the file's chapters (the current one highlighted; a tap seeks to it)
// and, when a later entry follows in the play order, the next-episode card at the bottom.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Cinema

Item {
    id: panel
    required property WatchModel vm
    property var colors: KvTheme.darkColors
    readonly property var t: L10n.texts
    width: 300

    Rectangle { anchors.fill: parent; color: panel.colors.playerBar }
    Rectangle { width: 1; height: parent.height; color: panel.colors.divider }

    Row {
        id: header
        x: 20
        y: 20
        spacing: 8
        KvText { style: KvType.heading; text: panel.t.watChapters; color: panel.colors.text }
        Rectangle {
            objectName: "watchP1"
            visible: !panel.vm.hasEngine
            anchors.verticalCenter: parent.verticalCenter
            width: p1.implicitWidth + 8
            height: p1.implicitHeight + 2
            radius: 3
            color: "transparent"
            border.width: 1
            border.color: panel.colors.borderStrong
            KvText { id: p1; anchors.centerIn: parent; style: KvType.monoStyle(9, 700); text: "P1"; color: panel.colors.textSecondary }
        }
    }
    KvText {
        objectName: "watchNoChapters"
        visible: panel.vm.chapters.length === 0
        x: 20
        y: header.y + header.height + 12
        width: panel.width - 40
        wrapMode: Text.WordWrap
        style: KvType.bodySm
        text: panel.vm.hasEngine ? panel.t.watNoChapters : panel.t.watChaptersLater
        color: panel.colors.textMuted
    }
    ListView {
        id: list
        objectName: "watchChapters"
        visible: panel.vm.chapters.length > 0
        x: 8
        y: header.y + header.height + 12
        width: panel.width - 16
        height: (card.visible ? card.y - 12 : panel.height - 12) - y
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: panel.vm.chapters
        delegate: Pressable {
            id: row
            required property var modelData
            required property int index
            readonly property bool current: index === panel.vm.currentChapter
            width: list.width
            height: 52
            radius: 10
            hoverColor: Qt.rgba(1, 1, 1, 0.06)
            semanticLabel: modelData.title
            selected: current
            onTapped: panel.vm.seekChapter(index)
            Rectangle {
                anchors.fill: parent
                radius: 10
                visible: row.current
                color: Qt.rgba(1, 1, 1, 0.10)
            }
            Column {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 24
                KvText {
                    width: parent.width
                    elide: Text.ElideRight
                    style: row.current ? KvType.labelStrong : KvType.label
                    text: row.modelData.title
                    color: row.current ? panel.colors.playText : panel.colors.text
                }
                KvText {
                    style: KvType.monoStyle(11, 500)
                    text: row.modelData.clock
                    color: panel.colors.textMuted
                }
            }
        }
    }
    Pressable {
        id: card
        objectName: "watchNextCard"
        visible: panel.vm.nextTitle !== ""
        x: 16
        y: panel.height - height - 16
        width: panel.width - 32
        height: cardColumn.implicitHeight + 24
        radius: 14
        hoverColor: Qt.rgba(1, 1, 1, 0.06)
        semanticLabel: panel.t.watNextEpisode + " : " + panel.vm.nextTitle
        onTapped: panel.vm.next()
        Rectangle {
            anchors.fill: parent
            radius: 14
            color: Qt.rgba(1, 1, 1, 0.06)
            border.width: 1
            border.color: panel.colors.border
        }
        Column {
            id: cardColumn
            x: 14
            y: 12
            width: parent.width - 28
            spacing: 3
            KvText { style: KvType.overline; text: panel.t.watNextEpisode; color: panel.colors.textMuted }
            KvText {
                width: parent.width
                maximumLineCount: 2
                wrapMode: Text.WordWrap
                elide: Text.ElideRight
                style: KvType.labelStrong
                text: panel.vm.nextTitle
                color: panel.colors.text
            }
            KvText { style: KvType.caption; text: panel.t.watAutoNext; color: panel.colors.textMuted }
        }
    }
}
