// The phone form of a page of one collection of tracks under a large cover (an album, an artist, a
// mix). It holds no data: the caller passes the title, the rows and the albums, and answers the
// signals. Rows: maps {id, index, title, artist, format, missing, cover, number, duration}.
// Albums: maps {name, cover, seed, subtitle}. `numbering` absent (undefined) means on for an album.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Covers
import Kestova.L10n
import Kestova.Views
import Kestova.Playback
import Kestova.Library

Flickable {
    id: page
    objectName: "phoneGroupPage"
    property string kind: "album"
    property string title
    property string albumArtist: ""
    property int year: 0
    property string cover: ""
    property var tracks: []
    property string details: ""
    property var albums: []
    property var numbering: undefined
    property string backRoute: ""
    property double currentId: -1
    signal playRequested(int index)
    signal shuffleRequested()
    signal moreRequested(int index)
    signal artistRequested()
    signal albumRequested(string name)

    readonly property bool album: kind !== "artist"
    readonly property bool numbered: numbering === undefined ? album : numbering === true
    readonly property string back: backRoute.length > 0 ? backRoute : (album ? "/listen/music/albums" : "/listen/music/artists")
    readonly property real windowWidth: Window.window ? Window.window.width : width
    readonly property real hero: lib.heroHeight(windowWidth)
    readonly property string meta: lib.metaLine(album, year, details)
    readonly property var tones: tint.current
    readonly property var t: L10n.texts

    contentWidth: width
    contentHeight: body.implicitHeight + 32
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    PhoneLibrary { id: lib }
    CoverSeedProvider { id: seedOf; path: page.cover }
    AnimatedCoverTones {
        id: tint
        tones: page.cover.length > 0 && seedOf.hasSeed ? seedOf.tones : CoverTones.neutral(KvTheme.colors)
    }

    Column {
        id: body
        width: page.width
        spacing: 0

        // 1. Hero, fading out downwards into the page.
        Item {
            id: heroBox
            width: page.width
            height: page.hero
            CoverArt {
                visible: page.album
                size: page.width
                aspect: page.width / Math.max(1, page.hero)
                seed: lib.seedOf(page.title)
                path: page.cover
            }
            ScallopClip {
                visible: !page.album
                width: page.hero * 0.72
                height: width
                x: (page.width - width) / 2
                y: 40
                source: page.cover.length > 0 ? lib.coverUrl(page.cover) : ""
                fill: CoverTones.placeholder(lib.seedOf(page.title), KvTheme.colors)
            }
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0.5; color: Qt.rgba(KvTheme.colors.background.r, KvTheme.colors.background.g, KvTheme.colors.background.b, 0) }
                    GradientStop { position: 0.75; color: Qt.rgba(KvTheme.colors.background.r, KvTheme.colors.background.g, KvTheme.colors.background.b, 0.45) }
                    GradientStop { position: 0.9; color: Qt.rgba(KvTheme.colors.background.r, KvTheme.colors.background.g, KvTheme.colors.background.b, 0.85) }
                    GradientStop { position: 1; color: KvTheme.colors.background }
                }
            }
            DiscButton {
                objectName: "phoneGroupBack"
                x: 12
                y: 8
                diameter: 52
                icon: KvIcons.regular(0xE058)
                label: page.t.homeMixBack
                fill: Qt.rgba(KvTheme.colors.background.r, KvTheme.colors.background.g, KvTheme.colors.background.b, 0.85)
                onTapped: lib.back(page.back)
            }
        }

        // 2. Heading block.
        Column {
            x: 22
            width: page.width - 44
            spacing: 8
            KvText {
                objectName: "phoneGroupTitle"
                width: parent.width
                style: KvType.display
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: 2
                text: page.title
            }
            Pressable {
                visible: page.albumArtist.length > 0
                width: artistText.implicitWidth
                height: artistText.implicitHeight + 4
                semanticLabel: page.albumArtist
                onTapped: page.artistRequested()
                KvText { id: artistText; style: KvType.labelStrong; color: KvTheme.colors.playText; text: page.albumArtist }
            }
            KvText {
                objectName: "phoneGroupMeta"
                visible: page.meta.length > 0
                width: parent.width
                style: KvType.bodySm
                color: KvTheme.colors.textMuted
                wrapMode: Text.Wrap
                text: page.meta
            }
            Item { width: 1; height: 6 }
            Row {
                width: parent.width
                spacing: 12
                MorphButton {
                    objectName: "phoneGroupPlay"
                    width: (parent.width - 12) / 2
                    height: 60
                    color: page.tones.action
                    actionable: page.tracks.length > 0
                    semanticLabel: page.t.homeMixPlay
                    onTapped: page.playRequested(0)
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.fill(0xE3D0); size: 20; color: page.tones.onAction }
                        KvText { anchors.verticalCenter: parent.verticalCenter; style: KvType.labelStrong; color: page.tones.onAction; text: page.t.homeMixPlay }
                    }
                }
                MorphButton {
                    objectName: "phoneGroupShuffle"
                    width: (parent.width - 12) / 2
                    height: 60
                    color: page.tones.card
                    actionable: page.tracks.length > 0
                    semanticLabel: page.t.homeMixShuffle
                    onTapped: page.shuffleRequested()
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.regular(0xE422); size: 20; color: page.tones.onCard }
                        KvText { anchors.verticalCenter: parent.verticalCenter; style: KvType.labelStrong; color: page.tones.onCard; text: page.t.homeMixShuffle }
                    }
                }
            }
            Item { width: 1; height: 10 }
            KvText { style: KvType.heading; text: page.t.groupTracksHeading }
            Item { width: 1; height: 4 }
        }

        // 3. Track rows.
        Column {
            x: 16
            width: page.width - 32
            spacing: 3
            Repeater {
                model: page.tracks
                PhoneTrackRow {
                    id: trackRow
                    required property var modelData
                    required property int index
                    width: parent.width
                    itemId: modelData.id
                    title: modelData.title
                    artist: modelData.artist
                    format: modelData.format
                    missing: modelData.missing
                    cover: modelData.cover
                    current: page.currentId >= 0 && page.currentId === modelData.id
                    first: index === 0
                    last: index === page.tracks.length - 1
                    trailing: modelData.duration
                    leading: page.numbered ? numberSlot : null
                    onTapped: page.playRequested(index)
                    onMore: page.moreRequested(index)
                    Component {
                        id: numberSlot
                        Item {
                            width: 34
                            height: 54
                            KvText {
                                anchors.centerIn: parent
                                visible: !trackRow.current
                                style: KvType.mono
                                size: 14
                                color: KvTheme.colors.textMuted
                                text: trackRow.modelData.number
                            }
                            Loader {
                                anchors.centerIn: parent
                                active: trackRow.current
                                sourceComponent: LivePlayingBars { size: 18; color: KvTheme.colors.playText }
                            }
                        }
                    }
                }
            }
        }

        // 4. The artist's albums.
        Column {
            visible: page.albums.length > 0
            width: page.width
            spacing: 10
            Item { width: 1; height: 18 }
            KvText { x: 22; style: KvType.heading; text: page.t.groupAlbumsHeading }
            Flickable {
                width: page.width
                height: 214
                contentWidth: albumRow.implicitWidth + 32
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                Row {
                    id: albumRow
                    x: 16
                    spacing: 12
                    Repeater {
                        model: page.albums
                        TintedCoverCard {
                            required property var modelData
                            width: 150
                            cover: modelData.cover
                            seed: modelData.seed
                            title: modelData.name
                            subtitle: modelData.subtitle
                            onTapped: page.albumRequested(modelData.name)
                        }
                    }
                }
            }
        }
    }
}
