// The phone layout's full-screen player ("/player"): the current entry's artwork (its cover, the
// turntable in vinyl mode, or the lyrics), titles, seek bar, transport, volume and tools, coloured
// from the cover's palette. Pulling the page down follows the finger and, past the threshold of
// PhonePlayerRules, closes it; otherwise a spring brings it back. While it is pulled, the artwork
// and title fly onto the shell's mini player over a panel that shrinks into the mini bar (the
// flight's measures and frames are PhonePlayerRules'); with reduced motion, or without a mini
// player on screen, the page only follows the finger. A sideways swipe of the artwork
// changes the track. The sheets (more options, speed, sleep timer, queue, sound) are in
// PhonePlayerSheets. The screen shows state owned elsewhere: PlaybackBarModel gives titles, cover
// and snapshot, NowPlayingModel the entry's flags, vinyl mode and sleep timer, PhonePlayerModel
// the rest of the operations.
import QtQuick
import Kestova.Design
import Kestova.L10n
import Kestova.Controls
import Kestova.Views
import Kestova.Playback
import Kestova.Covers

Item {
    id: screen
    objectName: "mobilePlayer"

    property var params: ({})
    property var fixed: ({})
    property string location

    readonly property var t: L10n.texts
    readonly property var colors: KvTheme.colors
    readonly property bool hasEntry: bar.hasEntry
    readonly property bool moving: bar.moving
    readonly property var tones: palette.current

    // How far the page is pulled down (0 = open), and the per-page artwork state.
    property real drag: 0
    property bool showLyrics: false
    property real swipeDx: 0
    property real seekDrag: -1  // below 0: no seek drag

    // The close flight measured at the drag start (empty: none), the frame of the current pull,
    // and whether the flight is drawn (set after the frame that found it changed, as is the
    // shell's miniHidden).
    property var flight: ({})
    readonly property var frame: PhonePlayerRules.flightFrame(flight, drag, width, height)
    property bool flyingShown: false
    readonly property bool frameFlying: frame.flying
    readonly property bool frameMiniHidden: frame.miniHidden
    onFrameFlyingChanged: Qt.callLater(syncFlight)
    onFrameMiniHiddenChanged: Qt.callLater(syncFlight)
    function syncFlight() {
        flyingShown = frame.flying
        phone.setMiniHidden(frame.miniHidden)
    }
    // The shell's dock colour, which the flight's panel reaches at its end.
    readonly property color dockColor: colors.dark ? colors.chrome
        : Qt.tint(colors.background, Qt.rgba(colors.text.r, colors.text.g, colors.text.b, 0.045))
    function mix(a, b, f) { return Qt.tint(a, Qt.rgba(b.r, b.g, b.b, Math.max(0, Math.min(1, f)))) }

    PlaybackBarModel { id: bar }
    NowPlayingModel { id: now }
    PhonePlayerModel { id: phone }

    CoverSeedProvider {
        id: coverSeed
        colors: screen.colors
        path: screen.hasEntry ? bar.coverKey : ""
    }
    AnimatedCoverTones {
        id: palette
        tones: screen.hasEntry && coverSeed.hasSeed ? coverSeed.tones : CoverTones.neutral(screen.colors)
    }
    InterpolatedPosition {
        id: position
        position: bar.positionMs
        duration: bar.durationMs
        playing: bar.moving
        rate: bar.rate
    }

    // --- the pull-down gesture -------------------------------------------------------------
    // A drag that starts while the page still moves keeps the earlier measures.
    function beginDrag() {
        if (drag > 1) return
        flight = ({})
        const kind = showLyrics ? "lyrics" : now.vinyl ? "record" : "cover"
        flight = PhonePlayerRules.flightSetup(kind, KvMotion.reduced,
                                              artFrame.mapToItem(screen, 0, 0, artFrame.width, artFrame.height),
                                              artArea.mapToItem(screen, 0, 0, artArea.width, artArea.height),
                                              phone.windowItemRect(screen, "mini cover"),
                                              titles.mapToItem(screen, 0, 0, titles.width, titles.height),
                                              phone.windowItemRect(screen, "mini title"),
                                              phone.windowItemRect(screen, "mini bar"))
    }
    function dragBy(dy) {
        springBack.stop()
        closeFlight.stop()
        drag = Math.max(0, Math.min(height, drag + dy))
    }
    function release(velocity) {
        try {
            const v = isFinite(velocity) ? velocity : 0
            if (PhonePlayerRules.closes(drag, height, v)) {
                if (flight.flies === true) closeFlight.restart()
                else close()
                return
            }
            springBack.start = drag
            springBack.velocity = v
            springBack.restart()
        } catch (e) {
            console.warn("phone player: drag end failed:", e)
        }
    }
    function close() {
        try { phone.close() } catch (e) { console.warn("phone player: close failed:", e) }
    }
    // The rest of a closing flight: the page goes all the way down, then closes (also when the
    // flight is cut short).
    NumberAnimation {
        id: closeFlight
        target: screen
        property: "drag"
        to: screen.height
        duration: 240
        easing.type: Easing.Bezier
        easing.bezierCurve: [0.3, 0, 1, 1, 1, 1]
        onStopped: {
            screen.syncFlight()  // the page may be gone before a later frame
            screen.close()
        }
    }
    // The spring's offset at each tick of its clock (mass 1, stiffness 500, damping ratio 0.9).
    NumberAnimation {
        id: springBack
        property real start: 0
        property real velocity: 0
        property real clock: 0
        target: springBack
        property: "clock"
        from: 0
        to: 0.8
        duration: 800
        onStopped: if (clock >= 0.8) screen.drag = 0
        onClockChanged: screen.drag = Math.max(0, PhonePlayerRules.springOffset(springBack.start, springBack.velocity, clock))
    }

    // --- the page ---------------------------------------------------------------------------
    Item {
        id: page
        objectName: "phonePage"
        width: screen.width
        height: screen.height
        y: screen.frame.pageShift
        opacity: screen.frame.pageOpacity
        transform: Scale {
            origin.x: page.width / 2
            origin.y: screen.frame.scaleAboutCentre ? page.height / 2 : 0
            xScale: screen.frame.pageScale
            yScale: xScale
        }

        Rectangle {
            anchors.fill: parent
            radius: screen.frame.pageRadius
            color: screen.tones.backdrop
        }

        DragHandler {
            id: pull
            target: null
            xAxis.enabled: false
            property real lastY: 0
            onActiveChanged: {
                try {
                    if (active) {
                        lastY = 0
                        screen.beginDrag()
                    } else {
                        screen.release(centroid.velocity.y)
                    }
                } catch (e) { console.warn("phone player: drag failed:", e) }
            }
            onTranslationChanged: {
                const dy = translation.y - lastY
                lastY = translation.y
                screen.dragBy(dy)
            }
        }

        Column {
            id: body
            x: 20
            y: 12
            width: page.width - 40
            height: page.height - 12 - 20

            // top row
            Item {
                id: topRow
                width: parent.width
                height: 52
                DiscButton {
                    id: collapse
                    objectName: "phoneCollapse"
                    icon: KvIcons.regular(0xE136)
                    label: screen.t.phoneCollapse
                    fill: screen.tones.panel
                    iconColor: screen.tones.onPanel
                    onTapped: screen.close()
                }
                PhoneSleepPill {
                    anchors.verticalCenter: parent.verticalCenter
                    x: collapse.width + (topRow.width - collapse.width - rightButtons.width - width) / 2
                    maxWidth: Math.max(0, topRow.width - collapse.width - rightButtons.width - 16)
                }
                Row {
                    id: rightButtons
                    anchors.right: parent.right
                    spacing: 8
                    DiscButton {
                        objectName: "phoneShowVideo"
                        visible: screen.hasEntry && now.isVideo
                        icon: KvIcons.regular(0xE58C)
                        label: screen.t.nowShowVideo
                        fill: screen.tones.panel
                        iconColor: screen.tones.onPanel
                        onTapped: now.showVideo()
                    }
                    DiscButton {
                        objectName: "phoneMore"
                        enabled: screen.hasEntry
                        opacity: enabled ? 1 : 0.4
                        icon: KvIcons.regular(0xE208)
                        label: screen.t.phoneMoreOptions
                        fill: screen.tones.panel
                        iconColor: screen.tones.onPanel
                        onTapped: sheets.more()
                    }
                }
            }

            // the main column
            Item {
                id: main
                width: parent.width
                height: parent.height - topRow.height
                readonly property real art: PhonePlayerRules.artSize(width, height)
                readonly property real fixedHeight: art + titleRow.height + seekArea.height + transport.height
                                                    + volumeRow.height + tools.height + 3 * 14
                readonly property real spare: Math.max(0, height - fixedHeight)

                Column {
                    width: parent.width
                    spacing: 0
                    Item { width: 1; height: main.spare * 0.3 }
                    Item {
                        id: artArea
                        objectName: "phoneArt"
                        width: parent.width
                        height: main.art
                        clip: false

                        Loader {
                            objectName: "phoneLyrics"
                            anchors.fill: parent
                            active: screen.showLyrics || opacity > 0
                            opacity: screen.showLyrics ? 1 : 0
                            visible: opacity > 0
                            Behavior on opacity { NumberAnimation { duration: KvMotion.reduced ? 120 : 160 } }
                            sourceComponent: LyricsView { fontSize: 22 }
                        }
                        Item {
                            id: swipeable
                            objectName: "phoneArtwork"
                            anchors.fill: parent
                            opacity: screen.showLyrics ? 0 : 1
                            visible: opacity > 0
                            Behavior on opacity { NumberAnimation { duration: KvMotion.reduced ? 120 : 160 } }
                            readonly property real w: main.art === 0 ? 1 : main.art
                            // Follows the finger at once; springs back when the swipe ends.
                            property real dx: screen.swipeDx
                            Behavior on dx {
                                enabled: screen.swipeDx === 0
                                NumberAnimation { duration: KvMotion.reduced ? 120 : 240; easing.type: Easing.Bezier; easing.bezierCurve: [0.34, 1.32, 0.64, 1.0, 1, 1] }
                            }
                            transform: [
                                Rotation {
                                    origin.x: swipeable.width / 2
                                    origin.y: swipeable.height / 2
                                    angle: 360 * 0.03 * swipeable.dx / swipeable.w
                                },
                                Translate { x: swipeable.width * swipeable.dx / swipeable.w }
                            ]
                            Item {
                                id: artFrame
                                width: main.art
                                height: main.art
                                anchors.centerIn: parent
                                opacity: screen.flyingShown ? 0 : 1
                                Switched {
                                    shown: !now.vinyl
                                    sourceComponent: NowPlayingCover {
                                        model: now
                                        side: artFrame.width
                                        seed: bar.seed
                                        path: bar.coverKey
                                        colors: screen.colors
                                    }
                                }
                                Switched {
                                    shown: now.vinyl
                                    sourceComponent: Turntable {
                                        side: artFrame.width
                                        seed: bar.seed
                                        path: bar.coverKey
                                        playing: screen.moving
                                        progress: bar.durationMs >= 0.001 ? position.shown / Math.floor(bar.durationMs) : 0
                                        baseColor: screen.tones.card
                                        colors: screen.colors
                                    }
                                }
                            }
                            DragHandler {
                                id: swipe
                                target: null
                                yAxis.enabled: false
                                enabled: !screen.showLyrics
                                property real lastX: 0
                                onActiveChanged: {
                                    if (active) { lastX = 0; return }
                                    try {
                                        const step = PhonePlayerRules.swipe(screen.swipeDx, main.art, centroid.velocity.x)
                                        if (step > 0) bar.next()
                                        else if (step < 0) bar.previous()
                                    } catch (e) {
                                        console.warn("phone player: swipe failed:", e)
                                    }
                                    screen.swipeDx = 0
                                }
                                onTranslationChanged: {
                                    screen.swipeDx += translation.x - lastX
                                    lastX = translation.x
                                }
                            }
                        }
                    }
                    Item { width: 1; height: main.spare * 0.35 + 14 }

                    // title row
                    Item {
                        id: titleRow
                        width: parent.width
                        height: Math.max(56, titles.height)
                        Column {
                            id: titles
                            objectName: "phoneTitles"
                            opacity: screen.flyingShown ? 0 : 1
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - lyricsToggle.width - (heart.visible ? heart.width : 0) - 8
                            MarqueeText {
                                objectName: "phoneTitle"
                                width: parent.width
                                height: 34
                                style: KvType.titleLg
                                text: screen.hasEntry ? bar.title : screen.t.nowNothingPlaying
                                color: screen.tones.onBackdrop
                            }
                            KvText {
                                objectName: "phoneArtist"
                                visible: screen.hasEntry && bar.artist.length > 0
                                width: parent.width
                                style: KvType.body
                                size: 18
                                heightFactor: 1.35
                                maximumLineCount: 1
                                elide: Text.ElideRight
                                text: bar.artist
                                color: screen.tones.onBackdropMuted
                            }
                        }
                        Pressable {
                            id: heart
                            objectName: "phoneHeart"
                            visible: screen.hasEntry && now.inLibrary
                            anchors.right: lyricsToggle.left
                            anchors.verticalCenter: parent.verticalCenter
                            width: 48; height: 52
                            radius: 999
                            pressScale: 0.85
                            semanticLabel: now.favorite ? screen.t.nowRemoveFavorite : screen.t.nowAddFavorite
                            tooltip: semanticLabel
                            onTapped: now.toggleFavorite()
                            NowPlayingHeart {
                                anchors.centerIn: parent
                                size: 26
                                on: now.favorite
                                offColor: screen.tones.onBackdrop
                                litColor: screen.tones.action
                            }
                        }
                        DiscButton {
                            id: lyricsToggle
                            objectName: "phoneLyricsToggle"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            diameter: 56
                            icon: screen.showLyrics ? KvIcons.regular(0xE2CA) : KvIcons.regular(0xE75C)
                            label: screen.showLyrics ? screen.t.nowShowCover : screen.t.phoneShowLyrics
                            fill: screen.showLyrics ? screen.tones.action : screen.tones.panel
                            iconColor: screen.showLyrics ? screen.tones.onAction : screen.tones.onPanel
                            onTapped: screen.showLyrics = !screen.showLyrics
                        }
                    }

                    // seek area
                    Column {
                        id: seekArea
                        width: parent.width
                        readonly property bool hasLength: bar.durationMs >= 0.001
                        readonly property real durationMs: Math.floor(bar.durationMs)
                        readonly property real shownMs: screen.seekDrag >= 0 && hasLength
                                                        ? Math.round(screen.seekDrag * durationMs) : position.shown
                        ExpressiveSlider {
                            objectName: "phoneSeek"
                            width: parent.width
                            height: 44
                            interactive: seekArea.hasLength
                            value: seekArea.hasLength ? position.shown / seekArea.durationMs : 0
                            buffered: seekArea.hasLength ? bar.bufferedMs / seekArea.durationMs : -1
                            positionMs: position.shown
                            step: 0.05
                            wavy: true
                            playing: screen.moving
                            thickness: 5
                            activeColor: screen.tones.action
                            inactiveColor: screen.tones.hairline
                            label: screen.t.barPlaybackPosition
                            valueText: KvViews.formatClock(position.shown) + " / " + KvViews.formatClock(bar.durationMs)
                            onMoved: (f) => screen.seekDrag = f
                            onMoveEnded: (f) => { screen.seekDrag = -1; bar.seek(f) }
                        }
                        Item {
                            width: parent.width
                            height: 22
                            KvText {
                                objectName: "phoneElapsed"
                                style: KvType.mono
                                size: 13
                                text: KvViews.formatClock(seekArea.shownMs)
                                color: screen.tones.onBackdropMuted
                            }
                            Rectangle {
                                objectName: "phoneQuality"
                                visible: screen.hasEntry && now.qualityLabel.length > 0
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: quality.implicitWidth + 14
                                height: 20
                                radius: 6
                                color: screen.tones.hairline
                                KvText {
                                    id: quality
                                    anchors.centerIn: parent
                                    style: KvType.captionStrong
                                    size: 13
                                    font.letterSpacing: 0.6
                                    text: now.qualityLabel
                                    color: screen.tones.onBackdrop
                                }
                            }
                            KvText {
                                objectName: "phoneRemaining"
                                anchors.right: parent.right
                                style: KvType.mono
                                size: 13
                                text: seekArea.hasLength ? "-" + KvViews.formatClock(Math.max(0, bar.durationMs - seekArea.shownMs)) : ""
                                color: screen.tones.onBackdropMuted
                            }
                        }
                    }
                    Item { width: 1; height: main.spare * 0.35 + 14 }

                    // transport
                    Row {
                        id: transport
                        width: parent.width
                        height: 80
                        spacing: 10
                        // The pressed button widens and the others give way (the shared morph rule).
                        property int pressedIndex: -1
                        readonly property var widths: KvViews.morphSlotWidths([1, 1.65, 1], spacing, width, pressedIndex, KvMotion.reduced)
                        Repeater {
                            model: 3
                            MorphButton {
                                id: button
                                required property int index
                                readonly property int which: index
                                objectName: ["phonePrevious", "phonePlay", "phoneNext"][which]
                                width: transport.widths[which] || 0
                                height: 80
                                Behavior on width {
                                    NumberAnimation { duration: 260; easing.type: Easing.Bezier; easing.bezierCurve: KvMotion.overshoot }
                                }
                                color: which === 1 ? screen.tones.action : screen.tones.panel
                                restRadius: which === 1 ? 40 : 32
                                pressedRadius: which === 1 ? 20 : 14
                                actionable: which === 2 ? bar.hasNext : screen.hasEntry
                                semanticLabel: which === 0 ? screen.t.barPrevious
                                             : which === 2 ? screen.t.barNext
                                             : bar.playing ? screen.t.barPause : screen.t.barPlay
                                tooltip: semanticLabel
                                onPressedChange: (down) => {
                                    if (down) transport.pressedIndex = which
                                    else if (transport.pressedIndex === which) transport.pressedIndex = -1
                                }
                                onTapped: which === 0 ? bar.previous() : which === 2 ? bar.next() : bar.togglePlay()
                                KvIcon {
                                    id: glyph
                                    anchors.centerIn: parent
                                    icon: which === 0 ? KvIcons.fill(0xE5A4) : which === 2 ? KvIcons.fill(0xE5A6)
                                        : bar.playing ? KvIcons.fill(0xE39E) : KvIcons.fill(0xE3D0)
                                    size: which === 1 ? 36 : 30
                                    color: which === 1 ? screen.tones.onAction : screen.tones.onPanel
                                    // A new play/pause glyph grows from 0.5 and turns in from −0.08 turn.
                                    onIconChanged: if (which === 1) swap.restart()
                                    ParallelAnimation {
                                        id: swap
                                        readonly property int duration: KvMotion.reduced ? 120 : 200
                                        NumberAnimation { target: glyph; property: "opacity"; from: 0; to: 1; duration: swap.duration }
                                        NumberAnimation { target: glyph; property: "scale"; from: 0.5; to: 1; duration: swap.duration; easing.type: Easing.Bezier; easing.bezierCurve: [0.34, 1.32, 0.64, 1.0, 1, 1] }
                                        NumberAnimation { target: glyph; property: "rotation"; from: -28.8; to: 0; duration: swap.duration; easing.type: Easing.Bezier; easing.bezierCurve: [0.34, 1.32, 0.64, 1.0, 1, 1] }
                                    }
                                }
                            }
                        }
                    }
                    Item { width: 1; height: 14 }

                    // volume row: rebuilt only from the snapshot's volume
                    Row {
                        id: volumeRow
                        width: parent.width
                        height: 40
                        spacing: 10
                        KvIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            icon: KvIcons.fill(0xE452)
                            size: 22
                            color: screen.tones.onBackdrop
                        }
                        ExpressiveSlider {
                            objectName: "phoneVolume"
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 2 * 22 - 2 * parent.spacing
                            height: 40
                            thickness: 12
                            wavy: false
                            step: 1 / 15
                            value: bar.volume
                            activeColor: screen.tones.onBackdrop
                            inactiveColor: screen.tones.hairline
                            label: screen.t.barVolume
                            onMoved: (f) => bar.setVolume(f)
                            onMoveEnded: (f) => bar.setVolume(f)
                        }
                        KvIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            icon: KvIcons.fill(0xE450)
                            size: 22
                            color: screen.tones.onBackdrop
                        }
                    }

                    // tools row
                    Item {
                        id: tools
                        width: parent.width
                        height: 56
                        Row {
                            ToolButton {
                                objectName: "phoneShuffle"
                                first: true
                                glyph: 0xE422
                                text: screen.t.barShuffle
                                selected: bar.shuffle
                                onTapped: bar.toggleShuffle()
                            }
                            ToolButton {
                                objectName: "phoneRepeat"
                                last: true
                                glyph: bar.repeat === "one" ? 0xE3F8 : 0xE3F6
                                text: bar.repeat === "all" ? screen.t.barRepeatAll
                                    : bar.repeat === "one" ? screen.t.barRepeatOne : screen.t.barRepeatOff
                                selected: bar.repeat !== "off"
                                onTapped: bar.cycleRepeat()
                            }
                        }
                        Row {
                            anchors.right: parent.right
                            ToolButton {
                                objectName: "phoneQueue"
                                first: true
                                glyph: 0xE6AC
                                text: screen.t.barQueue
                                onTapped: sheets.queue()
                            }
                            ToolButton {
                                objectName: "phoneSound"
                                last: true
                                glyph: 0xE434
                                text: screen.t.nowSound
                                selected: phone.equalizerEnabled
                                onTapped: sheets.sound()
                            }
                        }
                    }
                }
            }
        }

        // playback errors, near the bottom edge
        Item {
            x: 16
            width: page.width - 32
            height: page.height - 24
            z: 10
            PlaybackErrorOverlay { anchors.fill: parent }
        }
    }

    // The close flight's layers: the panel that becomes the mini bar under the page, the artwork
    // and the titles over it. None takes input.
    Item {
        id: dockPanel
        objectName: "phoneFlightDock"
        visible: screen.frame.flying && screen.frame.dockShown
        enabled: false
        z: -1
        x: visible ? screen.frame.dock.x : 0
        y: visible ? screen.frame.dock.y : 0
        width: visible ? screen.frame.dock.width : 0
        height: visible ? screen.frame.dock.height : 0
        clip: true
        Rectangle {  // round on top only
            width: parent.width
            height: parent.height + radius
            radius: screen.frame.dockRadius
            color: screen.mix(screen.tones.backdrop, screen.dockColor, screen.frame.eased)
        }
    }
    Item {
        anchors.fill: parent
        visible: screen.frame.flying && !screen.frame.done
        enabled: false
        CoverArt {
            objectName: "phoneFlightCover"
            visible: screen.frame.artShown
            x: screen.frame.art.x
            y: screen.frame.art.y
            size: screen.frame.art.width
            shadow: false
            // A record face keeps its round shape until it lands on the square mini cover.
            radius: screen.flight.kind === "record" ? (1 - screen.frame.eased) * size / 2 + 14 * screen.frame.eased
                                                    : screen.frame.artRadius
            opacity: screen.frame.artOpacity
            seed: bar.seed
            path: bar.coverKey
        }
        Column {
            objectName: "phoneFlightTitle"
            visible: screen.frame.titleShown
            x: screen.frame.titleX
            y: screen.frame.titleY
            width: screen.frame.titleWidth
            Text {
                width: parent.width
                text: screen.hasEntry ? bar.title : screen.t.nowNothingPlaying
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: KvType.family
                font.pixelSize: 28 + (17 - 28) * screen.frame.eased
                font.weight: 600
                color: screen.mix(screen.tones.onBackdrop, KvTheme.colors.text, screen.frame.eased)
            }
            Text {
                width: parent.width
                visible: screen.hasEntry && bar.artist.length > 0
                text: bar.artist
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: KvType.family
                font.pixelSize: 18 + (14 - 18) * screen.frame.eased
                font.weight: KvType.body.weight
                color: screen.mix(screen.tones.onBackdropMuted, KvTheme.colors.textMuted, screen.frame.eased)
            }
        }
    }

    PhonePlayerSheets {
        id: sheets
        anchors.fill: parent
        context: screen
        bar: bar
        now: now
        phone: phone
        onCloseRequested: screen.close()
    }

    // The sleep-timer pill: "Stops in N min" or "End of track"; nothing while the timer is off.
    component PhoneSleepPill: Pressable {
        id: pill
        property real maxWidth: 200
        readonly property bool shown: now.sleepActive
        property int tick: 0
        readonly property string text: tick >= 0 && now.sleepTimed ? screen.t.nowStopsIn + now.sleepText(screen.t.nowEndOfTrack, "")
                                                               : screen.t.nowEndOfTrack
        objectName: "phoneSleepPill"
        height: 36
        width: Math.min(maxWidth, pillRow.implicitWidth + 28)
        radius: 999
        pressScale: 0.97
        opacity: shown ? 1 : 0
        visible: opacity > 0
        enabled: shown
        Behavior on opacity { NumberAnimation { duration: KvMotion.reduced ? 120 : 160 } }
        semanticLabel: text
        onTapped: sheets.sleep()
        Timer {
            interval: 15000
            repeat: true
            running: now.sleepTimed && pill.visible
            onTriggered: pill.tick++
        }
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: screen.tones.panel
        }
        Row {
            id: pillRow
            anchors.centerIn: parent
            spacing: 6
            KvIcon {
                anchors.verticalCenter: parent.verticalCenter
                icon: KvIcons.fill(0xE330)
                size: 16
                color: screen.tones.onPanel
            }
            KvText {
                objectName: "phoneSleepText"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, Math.max(0, pill.maxWidth - 50))
                style: KvType.captionStrong
                size: 13
                maximumLineCount: 1
                elide: Text.ElideRight
                text: pill.text
                color: screen.tones.onPanel
            }
        }
    }

    // One button of a joined pair of the tools row.
    component ToolButton: MorphButton {
        id: tool
        property bool first: false
        property bool last: false
        property int glyph
        property string text
        property bool selected: false
        width: 64
        height: 56
        // The outer corners are round (28), the inner ones square-ish (8); all 12 while pressed.
        restRadius: 28
        pressedRadius: 12
        color: selected ? screen.tones.action : screen.tones.panel
        semanticLabel: text
        tooltip: text
        Rectangle {  // squares off the inner side of each half of the pair
            visible: !tool.down
            width: 28
            height: parent.height
            x: tool.first ? parent.width - width : 0
            radius: 8
            color: tool.color
        }
        KvIcon {
            anchors.centerIn: parent
            icon: KvIcons.regular(tool.glyph)
            size: 24
            color: tool.selected ? screen.tones.onAction : screen.tones.onPanel
        }
    }

    // The cover and the turntable: the incoming fades in and grows from 0.86 with an overshoot,
    // the outgoing fades out linearly.
    component Switched: Loader {
        id: sw
        property bool shown
        anchors.fill: parent
        active: shown || opacity > 0
        opacity: shown ? 1 : 0
        scale: shown ? 1 : 0.86
        visible: opacity > 0
        Behavior on opacity {
            NumberAnimation { duration: KvMotion.reduced ? 120 : 240; easing.type: sw.shown ? Easing.Bezier : Easing.Linear; easing.bezierCurve: [0.34, 1.32, 0.64, 1.0, 1, 1] }
        }
        Behavior on scale {
            NumberAnimation { duration: KvMotion.reduced ? 120 : 240; easing.type: sw.shown ? Easing.Bezier : Easing.Linear; easing.bezierCurve: [0.34, 1.32, 0.64, 1.0, 1, 1] }
        }
    }
}
