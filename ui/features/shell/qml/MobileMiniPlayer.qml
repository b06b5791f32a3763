// The phone's mini player: a progress wave along the top, then the cover, title and artist, a
// play/pause and a next button. A tap or an upward fling opens the full player; a sideways swipe
// skips to the next or previous entry (the box follows the finger and springs back). Without a
// current entry it is only the empty box, without gestures. Everything it does goes through the
// playback bar's model and the shell's model; while "miniHidden" is on, cover and title are
// invisible (a flying copy stands in for them).
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.State
import Kestova.Views
import Kestova.Covers
import Kestova.Shell

Item {
    id: root
    objectName: "mobileMiniPlayer"

    property QtObject playback
    property QtObject shellModel
    // Horizontal drag distance, 0 at rest.
    property real dragOffset: 0
    property real lastVelocityX: 0
    property real lastVelocityY: 0

    readonly property bool hasEntry: !!playback && playback.hasEntry
    readonly property bool playingNow: !!playback && playback.moving
    readonly property bool dark: KvTheme.colors.dark
    readonly property var tones: miniTones.current
    readonly property color dockColor: dark ? KvTheme.colors.chrome
        : Qt.tint(KvTheme.colors.background, Qt.rgba(KvTheme.colors.text.r, KvTheme.colors.text.g,
                                                       KvTheme.colors.text.b, 0.045))

    ProviderWatch { id: hiddenWatch; provider: "miniHidden" }
    readonly property bool miniHidden: hiddenWatch.hasValue && hiddenWatch.value === true

    CoverSeedProvider {
        id: coverSeed
        path: root.hasEntry ? root.playback.coverKey : ""
    }
    AnimatedCoverTones {
        id: miniTones
        tones: root.hasEntry && coverSeed.hasSeed ? coverSeed.tones : CoverTones.neutral(KvTheme.colors)
    }

    function open() {
        try {
            const p = cover.mapToItem(null, 0, 0)
            shellModel.openPlayer(Qt.rect(p.x, p.y, cover.width, cover.height))
        } catch (e) {
            console.warn("mini player: opening the player failed:", e)
        }
    }

    Item {
        id: box
        objectName: "mini bar"
        width: parent.width
        height: parent.height
        property real shift: root.dragOffset / (root.shellModel ? root.shellModel.dragDivisor : 1200) * width
        x: shift
        Behavior on x {
            enabled: root.dragOffset === 0
            NumberAnimation {
                duration: KvMotion.album
                easing.type: Easing.Bezier
                easing.bezierCurve: root.shellModel ? root.shellModel.springCurve.concat([1, 1]) : KvMotion.overshoot
            }
        }

        // Rounded on top only.
        Item {
            anchors.fill: parent
            clip: true
            Rectangle {
                width: parent.width
                height: parent.height + 28
                radius: 28
                color: root.dockColor
            }
        }

        Pressable {
            id: opener
            objectName: "miniOpen"
            anchors.fill: parent
            radius: 28
            pressScale: 0.99
            actionable: root.hasEntry
            semanticLabel: L10n.texts.mobileOpenNowPlaying
            onTapped: root.open()

            // The gestures: a drag follows the finger sideways and ends in a swipe, or ends
            // vertically in a fling; a press that never moved is the tap.
            MouseArea {
                id: gesture
                objectName: "miniGesture"
                anchors.fill: parent
                enabled: root.hasEntry
                property real startX: 0
                property real startY: 0
                property real lastX: 0
                property real lastY: 0
                property real lastT: 0
                property bool moved: false
                property bool horizontal: true
                function sample(x, y) {
                    const t = Date.now()
                    const dt = Math.max(1, t - lastT) / 1000
                    root.lastVelocityX = (x - lastX) / dt
                    root.lastVelocityY = (y - lastY) / dt
                    lastX = x; lastY = y; lastT = t
                }
                onPressed: (mouse) => {
                    startX = mouse.x; startY = mouse.y
                    lastX = mouse.x; lastY = mouse.y; lastT = Date.now()
                    root.lastVelocityX = 0; root.lastVelocityY = 0
                    moved = false
                }
                onPositionChanged: (mouse) => {
                    try {
                        const dx = mouse.x - startX, dy = mouse.y - startY
                        if (!moved && Math.abs(dx) < 8 && Math.abs(dy) < 8) return
                        if (!moved) { moved = true; horizontal = Math.abs(dx) >= Math.abs(dy) }
                        sample(mouse.x, mouse.y)
                        root.dragOffset = horizontal ? dx : 0
                    } catch (e) {
                        console.warn("mini player: drag failed:", e)
                    }
                }
                onReleased: (mouse) => {
                    try {
                        if (!moved) {
                            opener.activate()
                        } else {
                            // A pause before lifting the finger is no fling.
                            if (Date.now() - lastT > 80) { root.lastVelocityX = 0; root.lastVelocityY = 0 }
                            if (horizontal) {
                                root.shellModel.swipeEnd(root.dragOffset, root.lastVelocityX)
                            } else {
                                const p = cover.mapToItem(null, 0, 0)
                                root.shellModel.flingEnd(root.lastVelocityY, Qt.rect(p.x, p.y, cover.width, cover.height))
                            }
                        }
                    } catch (e) {
                        console.warn("mini player: drag end failed:", e)
                    }
                    root.dragOffset = 0
                }
                onCanceled: root.dragOffset = 0
            }
        }

        InterpolatedPosition {
            id: position
            position: root.playback ? root.playback.positionMs : 0
            duration: root.playback ? root.playback.durationMs : 0
            playing: root.playingNow
            rate: root.playback ? root.playback.rate : 1
        }

        WavyProgress {
            id: wave
            objectName: "miniProgress"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            value: position.duration < 1 ? 0 : Math.max(0, Math.min(1, position.shown / position.duration))
            waving: root.playingNow
            activeColor: root.dark ? root.tones.action : root.tones.onCard
            inactiveColor: Qt.rgba(KvTheme.colors.text.r, KvTheme.colors.text.g, KvTheme.colors.text.b, 0.12)
        }

        Item {
            anchors.top: wave.bottom
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 14
            anchors.rightMargin: 10

            CoverArt {
                id: cover
                objectName: "mini cover"
                anchors.verticalCenter: parent.verticalCenter
                size: 52
                radius: 14
                shadow: false
                seed: root.hasEntry ? root.playback.seed : 0
                path: root.hasEntry ? root.playback.coverKey : ""
                opacity: root.miniHidden ? 0 : 1
            }

            Item {
                id: titleBlock
                objectName: "mini title"
                anchors.left: cover.right
                anchors.leftMargin: 12
                anchors.right: playButton.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                height: titleColumn.implicitHeight
                opacity: root.miniHidden ? 0 : 1

                Column {
                    id: titleColumn
                    width: parent.width
                    Text {
                        objectName: "miniTitle"
                        width: parent.width
                        text: root.hasEntry ? root.playback.title : ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.family: KvType.family
                        font.pixelSize: 17
                        font.weight: 600
                        color: KvTheme.colors.text
                    }
                    Text {
                        width: parent.width
                        visible: root.hasEntry && root.playback.artist.length > 0
                        text: root.hasEntry ? root.playback.artist : ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.family: KvType.family
                        font.pixelSize: 14
                        font.weight: KvType.body.weight
                        color: KvTheme.colors.textMuted
                    }
                }
                Connections {
                    target: root.playback
                    function onEntryChanged() { titleFade.restart() }
                }
                NumberAnimation {
                    id: titleFade
                    target: titleColumn; property: "opacity"; from: 0; to: 1
                    duration: KvMotion.d(160)
                }
            }

            MorphButton {
                id: playButton
                objectName: "miniPlay"
                anchors.right: nextButton.left
                anchors.verticalCenter: parent.verticalCenter
                width: 58; height: 50; restRadius: 18; pressedRadius: 25
                actionable: root.hasEntry
                color: root.tones.card
                semanticLabel: root.playback && root.playback.playing ? L10n.texts.barPause : L10n.texts.barPlay
                tooltip: semanticLabel
                onTapped: {
                    try {
                        root.playback.togglePlay()
                    } catch (e) {
                        console.warn("mini player: play failed:", e)
                    }
                }
                Item {
                    id: glyphSwitch
                    anchors.centerIn: parent
                    width: 24; height: 24
                    readonly property string shown: root.playback && root.playback.resolving ? "ring"
                                                  : root.playback && root.playback.playing ? "pause" : "play"
                    Repeater {
                        model: ["play", "pause", "ring"]
                        delegate: Item {
                            required property string modelData
                            anchors.centerIn: parent
                            width: 24; height: 24
                            opacity: glyphSwitch.shown === modelData ? 1 : 0
                            scale: glyphSwitch.shown === modelData ? 1 : 0.6
                            Behavior on opacity { NumberAnimation { duration: KvMotion.d(120) } }
                            Behavior on scale { NumberAnimation { duration: KvMotion.d(120) } }
                            KvIcon {
                                visible: parent.modelData !== "ring"
                                anchors.centerIn: parent
                                size: 24
                                icon: KvIcons.fill(parent.modelData === "pause" ? 0xE39E : 0xE3D0)
                                color: root.tones.onCard
                            }
                            Rectangle {
                                // The progress ring: an open circle turning.
                                visible: parent.modelData === "ring"
                                anchors.centerIn: parent
                                width: 20; height: 20; radius: 10
                                color: "transparent"
                                border.width: 2.4
                                border.color: root.tones.onCard
                                Rectangle {
                                    width: 8; height: 8
                                    color: root.tones.card
                                }
                                RotationAnimation on rotation {
                                    running: parent.visible && glyphSwitch.shown === "ring"
                                    from: 0; to: 360; duration: 900; loops: Animation.Infinite
                                }
                            }
                        }
                    }
                }
            }

            Pressable {
                id: nextButton
                objectName: "miniNext"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 46; height: 50
                radius: 999
                pressScale: 0.85
                actionable: root.hasEntry && root.playback.hasNext
                semanticLabel: L10n.texts.barNext
                tooltip: L10n.texts.barNext
                onTapped: {
                    try {
                        root.playback.next()
                    } catch (e) {
                        console.warn("mini player: next failed:", e)
                    }
                }
                KvIcon {
                    anchors.centerIn: parent
                    size: 24
                    icon: KvIcons.fill(0xE5A6)
                    color: root.hasEntry && root.playback.hasNext ? KvTheme.colors.text : KvTheme.colors.textDisabled
                }
            }
        }
    }
}
