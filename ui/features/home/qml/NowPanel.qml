// The listen home's now-playing side panel: the current entry (cover, title, artist · album,
// favourite heart, lyric peek) and the first three upcoming entries, or a hint while nothing is
// current.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Covers
import Kestova.L10n
import Kestova.Views
import Kestova.Home
import Kestova.Playback

Item {
    id: panel
    objectName: "nowPanel"
    readonly property var t: L10n.texts

    NowPanelModel { id: now }

    Rectangle {
        width: 1
        height: parent.height
        color: KvTheme.colors.divider
    }

    Flickable {
        anchors.fill: parent
        anchors.leftMargin: 1
        contentHeight: column.implicitHeight + 120
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        // What does not move is a layer; the bars, which step while playing, lie above it in
        // their slot.
        StillSurface {
            id: still
            x: 20
            y: 20
            width: panel.width - 41
            height: Math.ceil(column.implicitHeight)

            Column {
                id: column
                width: parent.width
                spacing: 18

                Rectangle {
                    id: tile
                    width: parent.width
                    height: card.implicitHeight + 32
                    radius: 20
                    color: HomeStyle.tile
                    Column {
                        id: card
                        x: 16
                        y: 16
                        width: parent.width - 32
                        spacing: 14
                        Item {
                            id: header
                            width: parent.width
                            height: 32
                            Row {
                                id: headerRow
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 10
                                Item {
                                    id: barsSlot
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 14
                                    height: 14
                                }
                                KvText {
                                    style: KvType.labelStrong
                                    text: panel.t.homeNowPlaying
                                }
                            }
                            IconButton {
                                objectName: "openNowPlaying"
                                visible: now.hasEntry
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                icon: KvIcons.regular(0xE06C)
                                label: panel.t.homeOpenNowPlaying
                                onTapped: now.go("/now")
                            }
                        }
                        KvText {
                            objectName: "nowHint"
                            visible: !now.hasEntry
                            width: parent.width
                            wrapMode: Text.WordWrap
                            style: KvType.bodySm
                            color: KvTheme.colors.textSecondary
                            text: panel.t.homeNowHint
                        }
                        CoverArt {
                            visible: now.hasEntry
                            size: parent.width
                            radius: 14
                            seed: now.entry.seed || 0
                            path: now.entry.cover || ""
                        }
                        Item {
                            visible: now.hasEntry
                            width: parent.width
                            height: titles.implicitHeight
                            Column {
                                id: titles
                                width: parent.width - (heart.visible ? 44 : 0)
                                spacing: 2
                                KvText {
                                    objectName: "nowTitle"
                                    width: parent.width
                                    style: KvType.title
                                    elide: Text.ElideRight
                                    text: now.entry.title || ""
                                }
                                KvText {
                                    width: parent.width
                                    style: KvType.bodySm
                                    color: KvTheme.colors.textSecondary
                                    elide: Text.ElideRight
                                    text: now.entry.subtitle || ""
                                }
                            }
                            IconButton {
                                id: heart
                                objectName: "nowHeart"
                                visible: now.entry.hasLibraryId === true
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                pressScale: 0.85
                                icon: now.entry.favorite ? KvIcons.fill(0xE2A8) : KvIcons.regular(0xE2A8)
                                iconColor: now.entry.favorite ? KvTheme.colors.play : KvTheme.colors.textMuted
                                label: now.entry.heartLabel || ""
                                onTapped: now.toggleFavorite()
                            }
                        }
                        NowLyricPeek {
                            visible: now.hasEntry && model.shown
                            width: parent.width
                        }
                    }
                }

                Column {
                    visible: now.upcoming.length > 0
                    width: parent.width
                    spacing: 6
                    HomeSectionTitle {
                        width: parent.width
                        title: panel.t.homeUpNext
                        linkLabel: panel.t.homeFullQueue
                        onLinkTapped: now.go("/now?tab=queue")
                    }
                    Repeater {
                        model: now.upcoming
                        Pressable {
                            id: row
                            required property var modelData
                            required property int index
                            objectName: "upNext" + index
                            width: parent.width
                            height: 52
                            radius: 10
                            hoverColor: KvTheme.colors.hover
                            semanticLabel: modelData.title
                            onTapped: now.playUpcoming(index)
                            CoverArt {
                                id: small
                                x: 6
                                anchors.verticalCenter: parent.verticalCenter
                                size: 40
                                radius: 8
                                seed: row.modelData.seed
                                path: row.modelData.cover
                            }
                            Column {
                                anchors.left: small.right
                                anchors.leftMargin: 10
                                anchors.right: time.left
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                KvText {
                                    width: parent.width
                                    style: KvType.label
                                    elide: Text.ElideRight
                                    text: row.modelData.title
                                }
                                KvText {
                                    visible: text.length > 0
                                    width: parent.width
                                    style: KvType.caption
                                    color: KvTheme.colors.textMuted
                                    elide: Text.ElideRight
                                    text: row.modelData.artist
                                }
                            }
                            KvText {
                                id: time
                                anchors.right: parent.right
                                anchors.rightMargin: 6
                                anchors.verticalCenter: parent.verticalCenter
                                style: KvType.monoStyle(12)
                                color: KvTheme.colors.textMuted
                                text: row.modelData.duration
                            }
                        }
                    }
                }
            }
        }

        LivePlayingBars {
            objectName: "nowPlayingBars"
            x: still.x + tile.x + card.x + header.x + headerRow.x + barsSlot.x
            y: still.y + tile.y + card.y + header.y + headerRow.y + barsSlot.y
            size: barsSlot.width
        }
    }
}
