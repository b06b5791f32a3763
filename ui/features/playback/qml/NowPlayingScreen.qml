// The desktop now-playing screen ("/now", query "tab": lyrics, queue or sound): the current entry
// large (its cover, or the turntable in vinyl mode), its titles, favourite heart and chips, and
// the side panel with the lyrics, queue and sound tabs. Always in the fixed dark palette. It only
// shows state owned elsewhere: PlaybackBarModel gives the entry's titles, cover and snapshot,
// NowPlayingModel the rest; every control calls one of their operations.
import QtQuick
import Kestova.Design
import Kestova.L10n
import Kestova.Controls
import Kestova.Views
import Kestova.Playback
import Kestova.Covers
import Kestova.Shell

Item {
    id: screen
    objectName: "nowPlayingScreen"

    property var params: ({})
    property var fixed: ({})
    property string location

    readonly property var colors: KvTheme.darkColors
    readonly property var t: L10n.texts
    readonly property string routeTab: ["lyrics", "queue", "sound"].indexOf(params.tab) >= 0 ? params.tab : "lyrics"
    // The shown tab: the route's, until the user or a chip picks another; a new route value wins.
    property string tab: routeTab
    onRouteTabChanged: tab = routeTab

    readonly property bool hasEntry: bar.hasEntry && now.hasEntry
    readonly property bool playing: bar.moving
    readonly property var tones: backdropTones.current

    PlaybackBarModel { id: bar }
    NowPlayingModel { id: now }

    CoverSeedProvider {
        id: coverSeed
        colors: screen.colors
        path: screen.hasEntry && !now.neutralBackdrop ? bar.coverKey : ""
    }
    AnimatedCoverTones {
        id: backdropTones
        tones: screen.hasEntry && !now.neutralBackdrop && coverSeed.hasSeed ? coverSeed.tones
                                                                            : CoverTones.neutral(screen.colors)
    }
    InterpolatedPosition {
        id: position
        position: bar.positionMs
        duration: bar.durationMs
        playing: bar.moving
        rate: bar.rate
    }

    // 1. backdrop
    Rectangle {
        anchors.fill: parent
        color: screen.tones.backdrop
    }

    // 2. frame: main area, a gap of 20, the side panel 420 wide
    Item {
        id: main
        objectName: "nowMain"
        x: 24; y: 18
        width: Math.max(0, screen.width - 24 - 20 - 20 - panel.width)
        height: Math.max(0, screen.height - 36)

        // 3. back pill: the album, else "Back"
        Pill {
            id: backPill
            objectName: "nowBack"
            icon: 0xE138
            text: now.album.length > 0 ? now.album : screen.t.nowBack
            semanticLabel: screen.t.nowBack
            onTapped: now.back()
        }
        // 4. back to the video
        Pill {
            objectName: "nowShowVideo"
            visible: screen.hasEntry && now.isVideo
            anchors.right: parent.right
            icon: 0xE58C
            text: screen.t.nowShowVideo
            semanticLabel: text
            onTapped: now.showVideo()
        }

        // 5. nothing playing
        KvText {
            objectName: "nowNothing"
            visible: !screen.hasEntry
            anchors.centerIn: parent
            style: KvType.title
            text: screen.t.nowNothingPlaying
            color: screen.colors.textMuted
        }

        // 6. the centre column
        Column {
            id: column
            objectName: "nowColumn"
            visible: screen.hasEntry
            readonly property var layout: NowPlayingRules.layout(main.width, main.height)
            width: layout.column
            anchors.centerIn: parent
            spacing: 0

            // 7, 8. cover or turntable, cross-switched
            Item {
                id: picture
                objectName: "nowPicture"
                width: column.layout.picture
                height: width
                anchors.horizontalCenter: parent.horizontalCenter

                Switched {
                    shown: !now.vinyl
                    sourceComponent: NowPlayingCover {
                        model: now
                        side: picture.width
                        seed: bar.seed
                        path: bar.coverKey
                        colors: screen.colors
                    }
                }
                Switched {
                    shown: now.vinyl
                    sourceComponent: Turntable {
                        side: picture.width
                        seed: bar.seed
                        path: bar.coverKey
                        playing: screen.playing
                        progress: bar.durationMs > 0 ? position.shown / bar.durationMs : 0
                        baseColor: screen.tones.card
                        colors: screen.colors
                    }
                }
            }
            Item { width: 1; height: 26 }

            // 9. titles and heart
            Item {
                width: parent.width
                height: titles.height
                Column {
                    id: titles
                    width: parent.width - (heart.visible ? heart.width + 12 : 0)
                    KvText {
                        objectName: "nowTitle"
                        width: parent.width
                        style: KvType.titleLg
                        size: 26
                        heightFactor: 32 / 26
                        maximumLineCount: 2
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        text: bar.title
                        color: screen.colors.text
                    }
                    KvText {
                        objectName: "nowSubtitle"
                        visible: text.length > 0
                        width: parent.width
                        style: KvType.body
                        size: 14.5
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        text: now.subtitle
                        color: screen.colors.textSecondary
                    }
                }
                Pressable {
                    id: heart
                    objectName: "nowHeart"
                    visible: now.inLibrary
                    anchors.right: parent.right
                    anchors.bottom: titles.bottom
                    width: 32; height: 32
                    radius: 999
                    pressScale: 0.85
                    hoverColor: Qt.rgba(1, 1, 1, 0.06)
                    semanticLabel: now.favorite ? screen.t.nowRemoveFavorite : screen.t.nowAddFavorite
                    tooltip: semanticLabel
                    onTapped: now.toggleFavorite()
                    NowPlayingHeart {
                        anchors.centerIn: parent
                        size: 24
                        on: now.favorite
                        offColor: screen.colors.textSecondary
                        litColor: screen.colors.playText
                    }
                }
            }
            Item { width: 1; height: 18 }

            // 10. chips
            Flow {
                id: chips
                objectName: "nowChips"
                width: parent.width
                spacing: 8
                z: 2
                NowPlayingChip {
                    objectName: "speedChip"
                    colors: screen.colors
                    icon: 0xE628
                    label: now.rateLabel(bar.rate)
                    tooltip: screen.t.nowSpeed
                    active: bar.rate !== 1.0
                    tappable: true
                    onTapped: screen.tab = "sound"
                }
                // The equalizer chip joins here once the equalizer's state is in this build.
                NowPlayingSleepChip {
                    objectName: "sleepChip"
                    colors: screen.colors
                    model: now
                }
                NowPlayingChip {
                    objectName: "recordChip"
                    colors: screen.colors
                    icon: 0xECAC
                    label: screen.t.nowRecord
                    tooltip: now.vinyl ? screen.t.nowShowCover : screen.t.nowShowRecord
                    active: now.vinyl
                    tappable: true
                    onTapped: now.toggleVinyl()
                }
                NowPlayingChip {
                    objectName: "qualityChip"
                    visible: now.qualityLabel.length > 0
                    colors: screen.colors
                    icon: 0xEA20
                    label: now.qualityLabel
                }
                // "Get" of the playing online entry, from the online sources' module.
                Loader {
                    readonly property url chipUrl: ShellResources.url("qrc:/Kestova/Online/OnlineObtainChip.qml")
                    active: now.online && chipUrl.toString() !== ""
                    source: chipUrl
                    onLoaded: {
                        item.colors = Qt.binding(() => screen.colors)
                        item.videoId = Qt.binding(() => now.onlineVideoId)
                        item.title = Qt.binding(() => now.entryTitle)
                        item.cover = Qt.binding(() => now.entryCover)
                    }
                }
                NowPlayingChip {
                    objectName: "clipChip"
                    visible: now.online && !now.isVideo
                    colors: screen.colors
                    icon: 0xE58C
                    label: screen.t.nowWatchClip
                    tappable: true
                    onTapped: now.watchClip()
                }
            }
        }
    }

    // 11. side panel
    NowPlayingPanel {
        id: panel
        objectName: "nowPanel"
        x: screen.width - 20 - width
        y: 18
        width: 420
        height: Math.max(0, screen.height - 36)
        tab: screen.tab
        colors: screen.colors
        onTabPicked: (value) => screen.tab = value
    }

    // 12. playback errors, above everything
    Item {
        x: 24
        width: Math.max(0, screen.width - 48)
        height: Math.max(0, screen.height - 24)
        z: 10
        PlaybackErrorOverlay { anchors.fill: parent }
    }

    component Pill: Pressable {
        id: pill
        property int icon
        property string text
        height: 32
        width: pillRow.implicitWidth + 24
        radius: 999
        hoverColor: Qt.rgba(1, 1, 1, 0.08)
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: Qt.rgba(1, 1, 1, 0.06)
        }
        Row {
            id: pillRow
            anchors.centerIn: parent
            spacing: 6
            KvIcon {
                anchors.verticalCenter: parent.verticalCenter
                icon: pill.icon
                size: 18
                color: screen.colors.text
            }
            KvText {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, Math.max(0, main.width / 2 - 60))
                style: KvType.label
                size: 13
                elide: Text.ElideRight
                text: pill.text
                color: screen.colors.text
            }
        }
    }

    // The cover and the turntable: the incoming fades in and grows from 0.9 with a slight
    // overshoot, the outgoing fades out linearly; a change of track within one mode does not switch.
    component Switched: Loader {
        id: sw
        property bool shown
        anchors.fill: parent
        active: shown || opacity > 0
        opacity: shown ? 1 : 0
        scale: shown ? 1 : 0.9
        visible: opacity > 0
        Behavior on opacity {
            NumberAnimation { duration: KvMotion.album; easing.type: sw.shown ? Easing.Bezier : Easing.Linear; easing.bezierCurve: [0.34, 1.32, 0.64, 1.0, 1, 1] }
        }
        Behavior on scale {
            NumberAnimation { duration: KvMotion.album; easing.type: sw.shown ? Easing.Bezier : Easing.Linear; easing.bezierCurve: [0.34, 1.32, 0.64, 1.0, 1, 1] }
        }
    }
}
