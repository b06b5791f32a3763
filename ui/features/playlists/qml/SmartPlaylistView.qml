// One smart playlist: its head (name, status, rules line, Play all, Shuffle, Edit, Delete) and
// the tracks its rules find now. Nothing while the playlist is unknown or the list loads.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Library
import Kestova.Playlists

Item {
    id: view
    objectName: "smartView"
    property string smartId: ""
    property bool compact: false
    property PlaylistActions actions
    readonly property var t: L10n.texts
    signal backRequested()
    signal editRequested(string id)
    signal deleteRequested(string id, string name)

    SmartViewModel { id: smart; smartId: view.smartId }

    Item {
        anchors.fill: parent
        visible: smart.found
        Column {
            id: head
            x: view.compact ? 16 : 32
            y: view.compact ? 12 : 28
            width: parent.width - 2 * x
            spacing: 8
            PillButton {
                filled: false
                visible: view.compact
                icon: KvIcons.regular(0xE058)
                label: view.t.playlistBack
                onTapped: view.backRequested()
            }
            Row {
                spacing: 14
                width: parent.width
                Rectangle {
                    width: 56; height: 56; radius: 14
                    color: KvTheme.colors.accentSoft
                    KvIcon { anchors.centerIn: parent; icon: KvIcons.fill(0xE6A2); size: 28; color: KvTheme.colors.accent }
                }
                KvText {
                    width: parent.width - 70
                    anchors.verticalCenter: parent.verticalCenter
                    style: KvType.display
                    size: view.compact ? 24 : 34
                    text: smart.name
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
            KvText { objectName: "smartStatus"; style: KvType.bodySm; color: KvTheme.colors.textMuted; text: smart.status }
            KvText { width: parent.width; style: KvType.bodySm; color: KvTheme.colors.textSecondary; text: smart.rulesLine; elide: Text.ElideRight }
            Row {
                spacing: 10
                topPadding: 6
                PillButton {
                    size: "large"
                    fill: KvTheme.colors.play
                    ink: KvTheme.colors.onPlay
                    icon: KvIcons.fill(0xE3D0); label: view.t.smartPlayAll
                    actionable: smart.count > 0
                    onTapped: smart.play(-1, false)
                }
                PillButton {
                    filled: false
                    icon: KvIcons.regular(0xE422); label: view.t.smartShuffle
                    actionable: smart.count > 0
                    onTapped: smart.play(-1, true)
                }
                PillButton { filled: false; icon: KvIcons.regular(0xE3B4); label: view.t.smartEditRules; onTapped: view.editRequested(view.smartId) }
                PillButton { filled: false; icon: KvIcons.regular(0xE4A6); label: view.t.smartDelete; onTapped: view.deleteRequested(view.smartId, smart.name) }
            }
        }
        Rectangle {
            id: divider
            anchors.top: head.bottom; anchors.topMargin: 20
            x: head.x; width: head.width; height: 1
            color: KvTheme.colors.divider
        }
        LibraryMessage {
            anchors.top: divider.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            visible: smart.loaded && smart.count === 0
            icon: KvIcons.regular(0xE6A2)
            title: view.t.smartNoTracksTitle
            text: view.t.smartNoTracksText
        }
        ListView {
            anchors.top: divider.bottom; anchors.topMargin: 8
            anchors.bottom: parent.bottom
            x: view.compact ? 8 : 24
            width: parent.width - 2 * x
            clip: true
            model: smart
            boundsBehavior: Flickable.StopAtBounds
            delegate: Pressable {
                id: trackRow
                required property int index
                required property string title
                required property string second
                required property bool missing
                width: ListView.view.width
                height: view.compact ? 60 : 52
                radius: 8
                hoverColor: KvTheme.colors.hover
                opacity: missing ? 0.55 : 1
                semanticLabel: title
                onTapped: smart.play(index, false)
                KvText {
                    x: 8; width: 32
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignRight
                    style: KvType.mono; color: KvTheme.colors.textMuted
                    text: String(trackRow.index + 1)
                }
                Column {
                    x: 56; width: parent.width - 64
                    anchors.verticalCenter: parent.verticalCenter
                    KvText { width: parent.width; text: trackRow.title; elide: Text.ElideRight }
                    KvText { width: parent.width; style: KvType.caption; color: KvTheme.colors.textMuted; text: trackRow.second; elide: Text.ElideRight }
                }
            }
        }
    }
}
