// The 88 px bar at the bottom of the desktop frame: what is playing on the left, the transport
// and the seek row in the middle, lyrics, queue, mini player, mute and volume on the right. It
// plays nothing itself: every control goes through PlaybackBarModel. Set `windowWidth` to the
// window's width (compact below 1024 px). `tones` is the cover palette; neutral by default.
import QtQuick
import Kestova.Design
import Kestova.L10n
import Kestova.Controls
import Kestova.Views
import Kestova.Playback
import Kestova.Covers

Item {
    id: root

    property alias windowWidth: model.windowWidth
    readonly property alias model: model
    readonly property bool dark: KvTheme.colors.dark
    // The current entry's cover palette, blended from one palette to the next; neutral tones
    // without an entry or a cover colour.
    readonly property var tones: barTones.current

    CoverSeedProvider {
        id: coverSeed
        path: model.hasEntry ? model.coverKey : ""
    }
    AnimatedCoverTones {
        id: barTones
        tones: model.hasEntry && coverSeed.hasSeed ? coverSeed.tones : CoverTones.neutral(KvTheme.colors)
    }

    function mix(a, b, t) {
        return Qt.rgba(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t)
    }
    function fill(code) { return code + KvIcons.fillFlag }

    implicitHeight: 88
    height: 88

    PlaybackBarModel { id: model }

    // Everything but the seek row is a layer: only the position moves while the media plays, and
    // the seek row lies above the layer in its slot.
    StillSurface {
        id: still
        anchors.fill: parent
        color: barBackground.color

        Rectangle {
            id: barBackground
            anchors.fill: parent
            color: root.mix(KvTheme.colors.playerBar, root.tones.card, root.dark ? 0.35 : 0.45)
            Behavior on color { ColorAnimation { duration: 500 } }
        }
        Rectangle {
            width: parent.width; height: 1
            color: KvTheme.colors.divider
        }

        // ---- left block
        Pressable {
            id: info
            objectName: "nowPlayingInfo"
            x: 16
            width: model.sideWidth - 16
            height: 68
            anchors.verticalCenter: parent.verticalCenter
            actionable: model.hasEntry
            semanticLabel: L10n.texts.barOpenNowPlaying
            tooltip: model.hasEntry ? L10n.texts.barOpenNowPlaying : ""
            radius: 14
            pressScale: 0.98
            hoverColor: KvTheme.colors.hover
            onTapped: {
                var p = cover.mapToItem(null, 0, 0)
                model.openNowPlaying(Qt.rect(p.x, p.y, cover.width, cover.height))
            }

            Item {
                id: infoContent
                anchors.fill: parent
                opacity: 1
                // The content cross-fades when another media comes (keyed by its address).
                Connections {
                    target: model
                    function onEntryChanged() { fadeIn.restart() }
                }
                NumberAnimation {
                    id: fadeIn
                    target: infoContent; property: "opacity"; from: 0; to: 1
                    duration: KvMotion.d(160)
                    easing.type: Easing.Bezier; easing.bezierCurve: KvMotion.standard
                }

                CoverArt {
                    id: cover
                    objectName: "barCover"
                    x: 6
                    anchors.verticalCenter: parent.verticalCenter
                    size: 56
                    radius: 14
                    shadow: model.hasEntry
                    seed: model.seed
                    path: model.hasEntry ? model.coverKey : ""
                }
                Column {
                    x: cover.x + cover.width + 12
                    width: parent.width - x - 6
                    anchors.verticalCenter: parent.verticalCenter
                    KvText {
                        width: parent.width
                        style: KvType.heading
                        text: model.hasEntry ? model.title : L10n.texts.barNothingPlaying
                        color: model.hasEntry ? KvTheme.colors.text : KvTheme.colors.textMuted
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    KvText {
                        visible: model.failureTitle.length > 0 || model.artist.length > 0
                        width: parent.width
                        style: KvType.bodySm
                        size: 12.5
                        text: model.failureTitle.length > 0 ? model.failureTitle : model.artist
                        color: model.failureTitle.length > 0 ? KvTheme.colors.playText : KvTheme.colors.textMuted
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
            }
        }

        // ---- transport
        Item {
            id: transport
            x: model.sideWidth
            width: root.width - 2 * model.sideWidth
            height: parent.height

            Column {
                id: transportColumn
                anchors.centerIn: parent
                width: Math.min(560, transport.width - 16)
                spacing: 2

                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 8

                    MorphButton {
                        objectName: "shuffleButton"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 40; height: 36; restRadius: 18; pressedRadius: 10
                        selected: model.shuffle
                        color: model.shuffle ? root.tones.action : "transparent"
                        semanticLabel: L10n.texts.barShuffle
                        tooltip: L10n.texts.barShuffle
                        onTapped: model.toggleShuffle()
                        KvIcon {
                            anchors.centerIn: parent
                            icon: 0xE422; size: 19
                            color: model.shuffle ? root.tones.onAction : root.tones.onBackdrop
                        }
                    }
                    MorphButton {
                        objectName: "previousButton"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 52; height: 40; restRadius: 20; pressedRadius: 10
                        actionable: model.hasEntry
                        color: root.tones.panel
                        semanticLabel: L10n.texts.barPrevious
                        tooltip: L10n.texts.barPrevious
                        onTapped: model.previous()
                        KvIcon { anchors.centerIn: parent; icon: root.fill(0xE5A4); size: 20; color: root.tones.onPanel }
                    }
                    MorphButton {
                        objectName: "playButton"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 72; height: 44; restRadius: 22; pressedRadius: 12
                        actionable: model.hasEntry
                        color: root.tones.action
                        semanticLabel: model.playing ? L10n.texts.barPause : L10n.texts.barPlay
                        tooltip: semanticLabel
                        onTapped: model.togglePlay()
                        Item {
                            id: glyphSwitch
                            anchors.centerIn: parent
                            width: 22; height: 22
                            // "ring" while the current online entry is resolved, else the glyph.
                            readonly property string shown: model.resolving ? "ring" : model.playing ? "pause" : "play"
                            KvIcon {
                                id: playGlyph
                                anchors.centerIn: parent
                                icon: root.fill(0xE3D0); size: 22; color: root.tones.onAction
                                opacity: glyphSwitch.shown === "play" ? 1 : 0
                                scale: glyphSwitch.shown === "play" ? 1 : 0.5
                                Behavior on opacity { NumberAnimation { duration: KvMotion.d(180) } }
                                Behavior on scale { NumberAnimation { duration: KvMotion.d(180); easing.type: Easing.Bezier; easing.bezierCurve: KvMotion.overshoot } }
                            }
                            KvIcon {
                                anchors.centerIn: parent
                                icon: root.fill(0xE39E); size: 22; color: root.tones.onAction
                                opacity: glyphSwitch.shown === "pause" ? 1 : 0
                                scale: glyphSwitch.shown === "pause" ? 1 : 0.5
                                Behavior on opacity { NumberAnimation { duration: KvMotion.d(180) } }
                                Behavior on scale { NumberAnimation { duration: KvMotion.d(180); easing.type: Easing.Bezier; easing.bezierCurve: KvMotion.overshoot } }
                            }
                            Rectangle {
                                // The resolving ring: an open circle turning.
                                objectName: "resolvingRing"
                                anchors.centerIn: parent
                                width: 20; height: 20; radius: 10
                                color: "transparent"
                                border.width: 2.4
                                border.color: root.tones.onAction
                                visible: opacity > 0
                                opacity: glyphSwitch.shown === "ring" ? 1 : 0
                                scale: glyphSwitch.shown === "ring" ? 1 : 0.5
                                Behavior on opacity { NumberAnimation { duration: KvMotion.d(180) } }
                                Behavior on scale { NumberAnimation { duration: KvMotion.d(180); easing.type: Easing.Bezier; easing.bezierCurve: KvMotion.overshoot } }
                                Rectangle { width: 8; height: 8; color: root.tones.action }
                                RotationAnimation on rotation {
                                    running: glyphSwitch.shown === "ring"
                                    from: 0; to: 360; duration: 900; loops: Animation.Infinite
                                }
                            }
                        }
                    }
                    MorphButton {
                        objectName: "nextButton"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 52; height: 40; restRadius: 20; pressedRadius: 10
                        actionable: model.hasNext
                        color: root.tones.panel
                        semanticLabel: L10n.texts.barNext
                        tooltip: L10n.texts.barNext
                        onTapped: model.next()
                        KvIcon { anchors.centerIn: parent; icon: root.fill(0xE5A6); size: 20; color: root.tones.onPanel }
                    }
                    MorphButton {
                        objectName: "repeatButton"
                        readonly property bool on: model.repeat !== "off"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 40; height: 36; restRadius: 18; pressedRadius: 10
                        selected: on
                        color: on ? root.tones.action : "transparent"
                        semanticLabel: model.repeat === "all" ? L10n.texts.barRepeatAll
                                     : model.repeat === "one" ? L10n.texts.barRepeatOne : L10n.texts.barRepeatOff
                        tooltip: semanticLabel
                        onTapped: model.cycleRepeat()
                        KvIcon {
                            anchors.centerIn: parent
                            icon: model.repeat === "one" ? 0xE3F8 : 0xE3F6; size: 19
                            color: parent.on ? root.tones.onAction : root.tones.onBackdrop
                        }
                    }
                }

                // ---- seek row: its slot (the row lies above the layer)
                Item {
                    id: seekSlot
                    width: parent.width
                    height: 22
                }
            }
        }

        // ---- right block
        Row {
            id: side
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            layoutDirection: Qt.LeftToRight

            component SideButton: IconButton {
                anchors.verticalCenter: parent.verticalCenter
                width: 36; height: 36
                iconSize: 20
                iconColor: KvTheme.colors.textMuted
                pressScale: 0.9
            }
            SideButton { objectName: "lyricsButton"; icon: 0xE660; label: L10n.texts.barLyrics; onTapped: model.openLyrics() }
            SideButton { objectName: "queueButton"; icon: 0xE6AC; label: L10n.texts.barQueue; onTapped: model.openQueue() }
            SideButton { objectName: "miniButton"; icon: 0xE64C; label: L10n.texts.barMiniPlayer; onTapped: model.enterMiniPlayer() }
            SideButton {
                objectName: "muteButton"
                icon: model.muted ? 0xE45A : 0xE44A
                label: model.muted ? L10n.texts.barUnmute : L10n.texts.barMute
                onTapped: model.toggleMute()
            }
            Item { width: 6; height: 1 }
            ExpressiveSlider {
                objectName: "volumeBar"
                anchors.verticalCenter: parent.verticalCenter
                width: model.volumeWidth
                height: 28
                thickness: 6
                value: model.volume
                step: 0.05
                wavy: false
                playing: false
                activeColor: root.tones.onBackdrop
                inactiveColor: root.tones.hairline
                label: L10n.texts.barVolume
                onMoved: (f) => model.setVolume(f)
            }
        }
    }

    // ---- seek row
    Item {
        x: still.x + transport.x + transportColumn.x + seekSlot.x
        y: still.y + transport.y + transportColumn.y + seekSlot.y
        width: seekSlot.width
        height: seekSlot.height
        InterpolatedPosition {
            id: position
            position: model.positionMs
            duration: model.durationMs
            playing: model.moving
            rate: model.rate
        }
        KvText {
            id: elapsed
            objectName: "elapsedText"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(implicitWidth, 36)
            horizontalAlignment: Text.AlignRight
            style: KvType.monoStyle(11.5, 500)
            text: KvViews.formatClock(model.hasLength ? position.shown : 0)
            color: KvTheme.colors.textMuted
        }
        ExpressiveSlider {
            objectName: "seekBar"
            x: elapsed.width + 10
            width: parent.width - x - total.width - 10
            height: 22
            anchors.verticalCenter: parent.verticalCenter
            interactive: model.hasLength
            value: model.hasLength ? position.shown / model.durationMs : 0
            buffered: model.hasLength ? model.bufferedMs / model.durationMs : -1
            positionMs: position.shown
            bpm: model.bpm
            step: model.seekStep
            wavy: true
            playing: model.moving
            thickness: 4
            activeColor: root.tones.action
            inactiveColor: root.tones.hairline
            label: L10n.texts.barPlaybackPosition
            valueText: elapsed.text + " / " + total.text
            onMoveEnded: (f) => model.seek(f)
        }
        KvText {
            id: total
            objectName: "totalText"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(implicitWidth, 36)
            style: KvType.monoStyle(11.5, 500)
            text: KvViews.formatClock(model.durationMs)
            color: KvTheme.colors.textMuted
        }
    }
}
