// The focus player's side panel: the bookmarks of the playing file (jump, note, remove, export),
// its chapters, and the transcript found beside it. It keeps no state: the player's model owns
// the tab and the highlighted bookmark.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views

Item {
    id: panel
    property var model
    property var notes
    readonly property var t: L10n.texts

    Row {
        id: tabs
        x: 16
        y: 16
        width: parent.width - 32
        height: 36
        Repeater {
            model: [
                { key: "bookmarks", label: panel.t.fcBookmarks },
                { key: "chapters", label: panel.t.fcChapters },
                { key: "text", label: panel.t.fcText }
            ]
            Pressable {
                id: tab
                required property var modelData
                objectName: "focusTab_" + modelData.key
                width: tabs.width / 3
                height: 36
                radius: 18
                selected: panel.model.tab === modelData.key
                hoverColor: KvTheme.colors.hover
                semanticLabel: modelData.label
                onTapped: panel.model.tab = modelData.key
                Rectangle {
                    anchors.fill: parent
                    radius: 18
                    color: tab.selected ? KvTheme.colors.surfaceRaised : "transparent"
                    Behavior on color { ColorAnimation { duration: 120 } }
                }
                Row {
                    anchors.centerIn: parent
                    spacing: 6
                    KvText { anchors.verticalCenter: parent.verticalCenter; style: KvType.labelStrong; color: tab.selected ? KvTheme.colors.text : KvTheme.colors.textMuted; text: tab.modelData.label }
                    Rectangle {
                        visible: tab.modelData.key === "text"
                        anchors.verticalCenter: parent.verticalCenter
                        width: badge.width + 8
                        height: 16
                        radius: 4
                        color: "transparent"
                        border.width: 1
                        border.color: KvTheme.colors.borderStrong
                        KvText { id: badge; anchors.centerIn: parent; style: KvType.overline; size: 9; color: KvTheme.colors.textMuted; text: panel.t.fcFuture }
                    }
                }
            }
        }
    }

    Flickable {
        id: body
        anchors.fill: parent
        anchors.topMargin: tabs.y + tabs.height + 12
        contentHeight: content.height + 24
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Column {
            id: content
            x: 16
            width: body.width - 32
            spacing: 6

            // Bookmarks
            KvText { visible: panel.model.tab === "bookmarks" && panel.model.bookmarks.length === 0; objectName: "focusNoBookmarks"; width: parent.width; color: KvTheme.colors.textMuted; text: panel.t.fcNoBookmarks }
            Repeater {
                model: panel.model.tab === "bookmarks" ? panel.model.bookmarks : []
                Pressable {
                    id: mark
                    required property var modelData
                    required property int index
                    objectName: "focusMark_" + index
                    width: content.width
                    height: 54
                    radius: 12
                    hoverColor: KvTheme.colors.hover
                    semanticLabel: modelData.semantic
                    onTapped: panel.model.seekSecond(modelData.at)
                    Rectangle { anchors.fill: parent; radius: 12; color: mark.modelData.highlighted ? KvTheme.colors.accentSoft : "transparent" }
                    KvText {
                        id: markClock
                        x: 10
                        width: 56
                        anchors.verticalCenter: parent.verticalCenter
                        style: KvType.monoStyle(12.5, 700)
                        color: mark.modelData.highlighted ? KvTheme.colors.accentText : KvTheme.colors.text
                        text: mark.modelData.clock
                    }
                    Column {
                        x: 72
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - x - 44
                        spacing: 2
                        KvText { width: parent.width; style: KvType.labelStrong; elide: Text.ElideRight; maximumLineCount: 1; text: mark.modelData.chapter }
                        KvText {
                            visible: !(mark.modelData.highlighted && !mark.modelData.hasNote)
                            width: parent.width
                            style: KvType.caption
                            color: KvTheme.colors.textMuted
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            text: mark.modelData.hasNote ? mark.modelData.note : panel.t.fcNoNote
                        }
                        Pressable {
                            visible: mark.modelData.highlighted && !mark.modelData.hasNote
                            objectName: "focusAddNote"
                            width: addNote.width
                            height: addNote.height
                            semanticLabel: panel.t.fcAddNote
                            onTapped: panel.notes.openFor(mark.modelData.at, mark.modelData.clock, "")
                            KvText { id: addNote; style: KvType.caption; color: KvTheme.colors.accentText; text: panel.t.fcAddNote }
                        }
                    }
                    IconButton {
                        id: more
                        objectName: "focusMarkMore_" + mark.index
                        anchors.right: parent.right
                        anchors.rightMargin: 4
                        anchors.verticalCenter: parent.verticalCenter
                        icon: KvIcons.regular(0xE208)
                        label: panel.t.fcMoreOptions + " " + mark.modelData.clock
                        onTapped: menu.open = !menu.open
                        OverlayPopup {
                            id: menu
                            anchorItem: more
                            alignRight: true
                            popupWidth: 240
                            onDismissed: open = false
                            Column {
                                x: 6
                                width: menu.popupWidth - 12
                                Pressable {
                                    objectName: "focusEditNote"
                                    width: parent.width
                                    height: 34
                                    radius: 8
                                    hoverColor: KvTheme.colors.hover
                                    semanticLabel: editText.text
                                    onTapped: {
                                        menu.open = false
                                        panel.notes.openFor(mark.modelData.at, mark.modelData.clock, mark.modelData.note)
                                    }
                                    KvText { id: editText; x: 10; anchors.verticalCenter: parent.verticalCenter; style: KvType.label; text: mark.modelData.hasNote ? panel.t.fcEditNote : panel.t.fcAddNote }
                                }
                                Pressable {
                                    objectName: "focusRemoveMark"
                                    width: parent.width
                                    height: 34
                                    radius: 8
                                    hoverColor: KvTheme.colors.hover
                                    semanticLabel: panel.t.fcRemoveBookmark
                                    onTapped: {
                                        menu.open = false
                                        panel.model.removeMark(mark.modelData.at)
                                    }
                                    KvText { x: 10; anchors.verticalCenter: parent.verticalCenter; style: KvType.label; color: KvTheme.colors.danger; text: panel.t.fcRemoveBookmark }
                                }
                            }
                        }
                    }
                }
            }
            KvText { visible: panel.model.tab === "bookmarks"; width: parent.width; topPadding: 8; style: KvType.caption; color: KvTheme.colors.textFaint; wrapMode: Text.Wrap; text: panel.t.fcBookmarkHint }
            Pressable {
                visible: panel.model.tab === "bookmarks" && panel.model.bookmarks.length > 0
                objectName: "focusExport"
                width: exportText.width
                height: exportText.height + 8
                semanticLabel: panel.t.fcExport
                onTapped: panel.model.exportMarks()
                KvText { id: exportText; y: 4; style: KvType.labelStrong; color: KvTheme.colors.accentText; text: panel.t.fcExport }
            }

            // Chapters
            KvText { visible: panel.model.tab === "chapters" && panel.model.chapters.length === 0; objectName: "focusNoChapters"; width: parent.width; color: KvTheme.colors.textMuted; text: panel.t.fcNoChapters }
            Repeater {
                model: panel.model.tab === "chapters" ? panel.model.chapters : []
                Pressable {
                    id: chapter
                    required property var modelData
                    required property int index
                    objectName: "focusChapter_" + index
                    width: content.width
                    height: 40
                    radius: 10
                    hoverColor: KvTheme.colors.hover
                    semanticLabel: modelData.semantic
                    onTapped: panel.model.seekSecond(modelData.start)
                    Rectangle { anchors.fill: parent; radius: 10; color: chapter.modelData.current ? KvTheme.colors.currentRow : "transparent" }
                    KvText { x: 10; width: 60; anchors.verticalCenter: parent.verticalCenter; style: KvType.monoStyle(12, 500); color: KvTheme.colors.textMuted; text: chapter.modelData.clock }
                    KvText {
                        x: 76
                        width: parent.width - x - 10
                        anchors.verticalCenter: parent.verticalCenter
                        style: KvType.label
                        font.weight: chapter.modelData.current ? Font.Bold : Font.Normal
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        text: chapter.modelData.title
                    }
                }
            }

            // Transcript
            Column {
                visible: panel.model.tab === "text" && panel.model.transcript === ""
                width: parent.width
                spacing: 10
                topPadding: 16
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 48
                    height: 48
                    radius: 24
                    color: KvTheme.colors.surfaceRaised
                    KvIcon { anchors.centerIn: parent; icon: KvIcons.regular(0xE6EE); size: 22; color: KvTheme.colors.textMuted }
                }
                KvText { objectName: "focusTranscriptTitle"; width: parent.width; horizontalAlignment: Text.AlignHCenter; style: KvType.heading; wrapMode: Text.Wrap; text: panel.t.fcTranscriptTitle }
                KvText { width: parent.width; horizontalAlignment: Text.AlignHCenter; style: KvType.bodySm; color: KvTheme.colors.textMuted; wrapMode: Text.Wrap; text: panel.t.fcTranscriptText }
            }
            TextEdit {
                objectName: "focusTranscript"
                visible: panel.model.tab === "text" && panel.model.transcript !== ""
                width: parent.width
                readOnly: true
                selectByMouse: true
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                font: KvType.body.font
                color: KvTheme.colors.text
                selectionColor: KvTheme.colors.accentSoft
                text: panel.model.transcript
            }
        }
    }
}
