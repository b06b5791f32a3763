// The compact mini player that fills the main window while the mini-player mode is on: the
// cover, the title and the transport. Pressing and moving anywhere moves the window. From 220 px
// of height the cover stands above the controls; below, a square cover sits at the left.
import QtQuick
import Kestova.Design
import Kestova.L10n
import Kestova.Controls
import Kestova.Views
import Kestova.Covers
import Kestova.Playback

Item {
    id: root
    objectName: "miniPlayer"
    anchors.fill: parent

    readonly property bool tall: height >= 220
    function fill(code) { return code + KvIcons.fillFlag }

    PlaybackBarModel { id: bar }
    MiniPlayerModel { id: mini }

    Rectangle {
        anchors.fill: parent
        color: KvTheme.colors.surface
        border.width: 1
        border.color: KvTheme.colors.border
    }
    MouseArea {
        objectName: "miniMoveArea"
        anchors.fill: parent
        property point start
        property bool moving: false
        onPressed: (mouse) => { start = Qt.point(mouse.x, mouse.y); moving = false }
        onPositionChanged: (mouse) => {
            if (moving || !pressed) return
            if (Math.abs(mouse.x - start.x) + Math.abs(mouse.y - start.y) > 3) {
                moving = true
                mini.startMove()
            }
        }
    }

    CoverArt {
        id: cover
        objectName: "miniCover"
        x: 1; y: 1
        size: root.tall ? root.width - 2 : root.height - 2
        aspect: root.tall ? (root.width - 2) / Math.max(1, root.height - 120 - 1) : 1
        radius: 0
        seed: bar.hasEntry ? bar.seed : 0
        path: bar.hasEntry ? bar.coverKey : ""
    }

    Item {
        id: controls
        objectName: "miniControls"
        x: root.tall ? 0 : cover.x + cover.width
        y: root.tall ? root.height - 120 : 0
        width: root.tall ? root.width : root.width - x
        height: root.tall ? 120 : root.height

        component MiniButton: IconButton {
            property real glyph: 22
            iconSize: glyph
            width: glyph + 10
            height: glyph + 10
            iconColor: KvTheme.colors.text
            hoverColor: KvTheme.colors.hover
        }

        // ---- top row
        Item {
            id: top
            x: 14; y: 10
            width: parent.width - 14 - 8
            height: titles.height
            Column {
                id: titles
                width: parent.width - buttons.width - 6
                KvText {
                    objectName: "miniTitle"
                    width: parent.width
                    style: KvType.labelStrong
                    size: 13.5
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    text: bar.hasEntry ? bar.title : L10n.texts.barNothingPlaying
                    color: bar.hasEntry ? KvTheme.colors.text : KvTheme.colors.textMuted
                }
                KvText {
                    visible: bar.hasEntry && bar.artist.length > 0
                    width: parent.width
                    style: KvType.caption
                    size: 12
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    text: bar.artist
                    color: KvTheme.colors.textMuted
                }
            }
            Row {
                id: buttons
                anchors.right: parent.right
                MiniButton {
                    objectName: "miniOnTop"
                    glyph: 16
                    icon: mini.onTop ? root.fill(0xE3E2) : 0xE3E2
                    iconColor: mini.onTop ? KvTheme.colors.accent : KvTheme.colors.textSecondary
                    label: mini.onTop ? L10n.texts.miniStopKeepingOnTop : L10n.texts.miniKeepOnTop
                    onTapped: mini.setOnTop(!mini.onTop)
                }
                MiniButton {
                    objectName: "miniRestore"
                    glyph: 16
                    icon: 0xE0A6
                    iconColor: KvTheme.colors.textSecondary
                    label: L10n.texts.miniRestore
                    onTapped: mini.leave()
                }
            }
        }

        // ---- position and transport, at the bottom
        Column {
            x: 14
            width: parent.width - 14 - 8
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 8
            spacing: 6

            InterpolatedPosition {
                id: position
                position: bar.positionMs
                duration: bar.durationMs
                playing: bar.moving
                rate: bar.rate
            }
            Rectangle {
                objectName: "miniProgress"
                width: parent.width
                height: 3
                radius: 1.5
                color: KvTheme.colors.border
                readonly property real fraction: bar.durationMs < 1 ? 0
                                                 : Math.max(0, Math.min(1, Math.floor(position.shown) / bar.durationMs))
                Accessible.role: Accessible.ProgressBar
                Accessible.name: L10n.texts.barPlaybackPosition
                Accessible.description: KvViews.formatClock(position.shown) + " / " + KvViews.formatClock(bar.durationMs)
                Rectangle {
                    width: parent.width * parent.fraction
                    height: parent.height
                    radius: parent.radius
                    color: KvTheme.colors.play
                }
            }
            Row {
                width: parent.width
                height: 34
                spacing: Math.max(0, (width - previous.width - play.width - next.width - clock.width) / 3)
                MiniButton {
                    id: previous
                    objectName: "miniPrevious"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: root.fill(0xE5A4)
                    label: L10n.texts.barPrevious
                    actionable: bar.hasEntry
                    onTapped: bar.previous()
                }
                PlayPauseButton {
                    id: play
                    objectName: "miniPlay"
                    anchors.verticalCenter: parent.verticalCenter
                    diameter: 34
                    iconSize: 20
                    playing: bar.playing
                    actionable: bar.hasEntry
                    playLabel: L10n.texts.barPlay
                    pauseLabel: L10n.texts.barPause
                    onPressed: bar.togglePlay()
                }
                MiniButton {
                    id: next
                    objectName: "miniNext"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: root.fill(0xE5A6)
                    label: L10n.texts.barNext
                    actionable: bar.hasNext
                    onTapped: bar.next()
                }
                KvText {
                    id: clock
                    objectName: "miniClock"
                    anchors.verticalCenter: parent.verticalCenter
                    style: KvType.monoStyle(11, 500)
                    color: KvTheme.colors.textMuted
                    text: KvViews.formatClock(bar.hasLength ? position.shown : 0)
                }
            }
        }
    }
}
