// The page of one album ("/listen/music/albums/album") or artist ("/listen/music/artists/artist"),
// by the query parameter "name". GroupPageModel computes every value; this view lays out the
// tinted header, the track lists and, on artist pages, the albums column.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Covers
import Kestova.L10n
import Kestova.Views
import Kestova.Library

Item {
    id: screen
    objectName: "groupScreen"
    property var params: ({})
    property var fixed: ({})
    property string location

    readonly property string kind: fixed && fixed.kind === "artist" ? "artist" : "album"
    readonly property bool artistPage: kind === "artist"
    readonly property string name: params && params.name !== undefined && params.name !== null ? String(params.name) : ""
    readonly property var tones: headerTones.current

    GroupPageModel {
        id: page
        kind: screen.kind
        name: screen.name
    }

    CoverSeedProvider { id: coverSeed; path: page.cover }
    AnimatedCoverTones {
        id: headerTones
        tones: page.cover.length > 0 && coverSeed.hasSeed ? coverSeed.tones : CoverTones.neutral(KvTheme.colors)
    }

    // The phone form of the page (PhoneGroupPage) over the same model.
    PhoneLibrary { id: phoneLib }
    TrackActionsSheet { id: phoneSheet; context: screen }
    Loader {
        anchors.fill: parent
        active: phoneLib.phone && !page.gone
        sourceComponent: PhoneGroupPage {
            kind: screen.kind
            title: screen.name
            albumArtist: !screen.artistPage && page.hasGroup ? page.artist : ""
            year: { page.tracks; return phoneLib.groupYear(page) }
            cover: page.cover
            tracks: { page.tracks; return phoneLib.groupRows(page) }
            details: page.details
            albums: page.albums
            currentId: page.currentId
            onPlayRequested: (index) => page.play(index)
            onShuffleRequested: page.shuffle()
            onMoreRequested: (index) => phoneSheet.show(phoneLib.groupItem(page, index), null)
            onArtistRequested: page.openArtist()
            onAlbumRequested: (name) => page.openAlbum(name)
        }
    }

    LibraryMessage {
        objectName: "groupGone"
        anchors.fill: parent
        visible: page.gone
        icon: KvIcons.regular(0xE340)
        title: screen.name
        text: L10n.texts.groupGone
    }

    // One row of a track list: number or playing bars, title (and "File not found"), plays,
    // duration, heart. A double click plays the whole group from this row's place.
    component TrackLine: Pressable {
        id: line
        property var track
        property bool showPlays: false
        readonly property bool current: page.currentId >= 0 && page.currentId === track.id
        signal play()
        width: parent ? parent.width : 0
        height: 42
        radius: 8
        pressScale: 1
        semanticLabel: track.title
        hoverColor: current ? "transparent" : KvTheme.colors.hover
        opacity: track.missing ? 0.72 : 1
        onDoubleTapped: line.play()
        Rectangle {
            anchors.fill: parent
            radius: 8
            visible: line.current
            color: KvTheme.colors.playSoft
        }
        Row {
            x: 10
            width: parent.width - 20
            height: parent.height
            spacing: 8
            Item {
                width: 28
                height: parent.height
                KvText {
                    anchors.centerIn: parent
                    visible: !line.current
                    style: KvType.mono
                    size: 12
                    color: KvTheme.colors.textMuted
                    text: line.track.number
                }
                Row {
                    anchors.centerIn: parent
                    visible: line.current
                    spacing: 2
                    height: 14
                    Repeater {
                        model: 3
                        Rectangle {
                            required property int index
                            anchors.bottom: parent.bottom
                            width: 3; height: 6 + index * 4; radius: 1
                            color: KvTheme.colors.playText
                        }
                    }
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 28 - 8 - playsText.width - durationText.width - 14 - 18 - 3 * 8
                KvText {
                    width: parent.width
                    style: KvType.body
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: line.current ? KvTheme.colors.playText : KvTheme.colors.text
                    text: line.track.title
                }
                KvText {
                    visible: line.track.missing
                    style: KvType.caption
                    color: KvTheme.colors.danger
                    text: L10n.texts.trackFileMissing
                }
            }
            KvText {
                id: playsText
                anchors.verticalCenter: parent.verticalCenter
                visible: line.showPlays
                width: visible ? implicitWidth : 0
                style: KvType.caption
                color: KvTheme.colors.textMuted
                text: line.track.plays || ""
            }
            KvText {
                id: durationText
                anchors.verticalCenter: parent.verticalCenter
                width: implicitWidth
                style: KvType.mono
                size: 12
                color: KvTheme.colors.textMuted
                text: line.track.duration
            }
            Item { width: 6; height: 1 }
            KvIcon {
                anchors.verticalCenter: parent.verticalCenter
                icon: line.track.favorite ? KvIcons.fill(0xE2A8) : KvIcons.regular(0xE2A8)
                size: 18
                color: line.track.favorite ? KvTheme.colors.play : KvTheme.colors.textFaint
            }
        }
    }

    component Heading: KvText {
        style: KvType.heading
        topPadding: 4
        bottomPadding: 8
    }

    Flickable {
        id: scroller
        objectName: "groupScroll"
        anchors.fill: parent
        visible: !page.gone && !phoneLib.phone
        contentHeight: column.implicitHeight + 24
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            width: scroller.width

            Item { width: 1; height: 16 }

            // ---------------------------------------------------------------- header
            Rectangle {
                id: headerBox
                objectName: "groupHeader"
                x: 20
                width: column.width - 40
                height: screen.artistPage ? 260 : 300
                radius: 32
                color: screen.tones.card

                Pressable {
                    objectName: "backPill"
                    x: 20; y: 18
                    height: 32
                    width: backRow.implicitWidth + 24
                    radius: 999
                    semanticLabel: page.backLabel
                    hoverColor: Qt.rgba(screen.tones.onCard.r, screen.tones.onCard.g, screen.tones.onCard.b, 0.08)
                    onTapped: page.back()
                    Rectangle {
                        anchors.fill: parent
                        radius: height / 2
                        color: Qt.rgba(screen.tones.onCard.r, screen.tones.onCard.g, screen.tones.onCard.b, 0.08)
                    }
                    Row {
                        id: backRow
                        anchors.centerIn: parent
                        spacing: 6
                        KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.regular(0xE058); size: 15; color: screen.tones.onCard }
                        KvText { anchors.verticalCenter: parent.verticalCenter; style: KvType.labelStrong; color: screen.tones.onCard; text: page.backLabel }
                    }
                }

                Row {
                    id: bottomRow
                    x: 28
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 24
                    width: parent.width - 56
                    spacing: 28

                    CoverArt {
                        visible: !screen.artistPage
                        size: 210
                        radius: 28
                        seed: page.seed
                        path: page.cover
                        colors: KvTheme.colors
                    }
                    ScallopClip {
                        visible: screen.artistPage
                        width: 170
                        height: 170
                        source: page.coverUrl
                        fill: CoverTones.placeholder(page.seed, KvTheme.colors)
                    }

                    Column {
                        id: texts
                        anchors.bottom: parent.bottom
                        width: bottomRow.width - (screen.artistPage ? 170 + actionsRight.width + 28 : 210) - 28
                        spacing: 8
                        KvText {
                            visible: !screen.artistPage
                            style: KvType.overline
                            color: screen.tones.onCard
                            opacity: 0.8
                            text: page.overline
                        }
                        KvText {
                            objectName: "groupTitle"
                            width: parent.width
                            style: KvType.displayXl
                            font.weight: 600
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            color: screen.tones.onCard
                            text: screen.name
                        }
                        Flow {
                            width: parent.width
                            spacing: 0
                            Pressable {
                                objectName: "artistLink"
                                visible: page.artist.length > 0
                                width: artistName.implicitWidth
                                height: artistName.implicitHeight
                                actionable: page.artistLink
                                cursorShape: page.artistLink ? Qt.PointingHandCursor : Qt.ArrowCursor
                                semanticLabel: page.artist
                                pressScale: 1
                                onTapped: page.openArtist()
                                KvText {
                                    id: artistName
                                    style: KvType.labelStrong
                                    font.underline: page.artistLink && parent.hovered
                                    color: screen.tones.onCard
                                    text: page.artist
                                }
                            }
                            KvText {
                                objectName: "groupDetails"
                                style: KvType.bodySm
                                color: screen.tones.onCard
                                opacity: 0.85
                                text: (page.artist.length > 0 ? " · " : "") + page.details
                            }
                            KvText {
                                visible: page.format.length > 0
                                style: KvType.mono
                                size: 12.5
                                color: screen.tones.onCard
                                opacity: 0.85
                                text: " · " + page.format
                            }
                        }
                        Item { width: 1; height: 6; visible: !screen.artistPage }
                        Loader {
                            active: !screen.artistPage
                            sourceComponent: actionsComponent
                        }
                    }
                    Loader {
                        id: actionsRight
                        active: screen.artistPage
                        anchors.bottom: parent.bottom
                        sourceComponent: actionsComponent
                    }
                }
            }

            Item { width: 1; height: 14 }

            // ---------------------------------------------------------------- body
            Item {
                id: bodyBox
                x: 32
                width: column.width - 64
                height: screen.artistPage ? Math.max(leftColumn.implicitHeight, albumsColumn.visible ? albumsColumn.implicitHeight : 0)
                                          : albumList.implicitHeight

                Column {
                    id: albumList
                    visible: !screen.artistPage
                    width: parent.width
                    Repeater {
                        model: screen.artistPage ? [] : page.tracks
                        TrackLine {
                            required property var modelData
                            track: modelData
                            onPlay: page.play(modelData.index)
                        }
                    }
                }

                Column {
                    id: leftColumn
                    visible: screen.artistPage
                    width: parent.width - (albumsColumn.visible ? 472 + 32 : 0)
                    Heading { visible: page.mostPlayed.length > 0; text: L10n.texts.groupMostPlayed }
                    Repeater {
                        model: screen.artistPage ? page.mostPlayed : []
                        TrackLine {
                            required property var modelData
                            required property int index
                            track: modelData
                            showPlays: true
                            onPlay: page.playMostPlayed(index)
                        }
                    }
                    Item { width: 1; height: 22; visible: page.mostPlayed.length > 0 }
                    Heading { text: L10n.texts.groupTracksHeading }
                    Repeater {
                        model: screen.artistPage ? page.tracks : []
                        TrackLine {
                            required property var modelData
                            track: modelData
                            onPlay: page.play(modelData.index)
                        }
                    }
                }

                Column {
                    id: albumsColumn
                    objectName: "artistAlbums"
                    visible: screen.artistPage && page.albums.length > 0
                    anchors.right: parent.right
                    width: 472
                    Heading { text: L10n.texts.groupAlbumsHeading }
                    Flow {
                        width: parent.width
                        spacing: 8
                        Repeater {
                            model: screen.artistPage ? page.albums : []
                            Item {
                                required property var modelData
                                width: 148
                                height: card.height
                                AlbumCard {
                                    id: card
                                    size: 132
                                    name: parent.modelData.name
                                    cover: parent.modelData.cover
                                    seed: parent.modelData.seed
                                    subtitle: parent.modelData.subtitle
                                    playLabel: parent.modelData.playLabel
                                    onTapped: page.openAlbum(parent.modelData.name)
                                    onPlayRequested: page.playAlbum(parent.modelData.name)
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: actionsComponent
        Row {
            spacing: 10
            MorphButton {
                objectName: "groupPlay"
                height: 48
                width: playRow.implicitWidth + 40
                restRadius: 24
                color: screen.tones.action
                semanticLabel: L10n.texts.menuPlay
                onTapped: page.play(0)
                Row {
                    id: playRow
                    anchors.centerIn: parent
                    spacing: 8
                    KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.fill(0xE3D0); size: 18; color: screen.tones.onAction }
                    KvText { anchors.verticalCenter: parent.verticalCenter; style: KvType.labelStrong; color: screen.tones.onAction; text: L10n.texts.menuPlay }
                }
            }
            MorphButton {
                objectName: "groupShuffle"
                height: 48
                width: shuffleRow.implicitWidth + 40
                restRadius: 24
                color: screen.tones.panel
                semanticLabel: L10n.texts.barShuffle
                onTapped: page.shuffle()
                Row {
                    id: shuffleRow
                    anchors.centerIn: parent
                    spacing: 8
                    KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.regular(0xE422); size: 18; color: screen.tones.onPanel }
                    KvText { anchors.verticalCenter: parent.verticalCenter; style: KvType.labelStrong; color: screen.tones.onPanel; text: L10n.texts.barShuffle }
                }
            }
        }
    }
}
