// The watch screen's controls bar: the seek bar, the time, the transport, the four menu buttons,
// full screen and, in phone mode, the lock. In the overlay layout it has no background of its own;
// in the windowed layout it is a band of the surface colour with a line along its top.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Cinema

Item {
    id: bar
    required property WatchModel vm
    property var colors: KvTheme.darkColors
    readonly property var t: L10n.texts
    readonly property bool phone: !vm.desktop
    readonly property real side: phone ? 12 : 20

    implicitHeight: column.implicitHeight + (vm.overlay ? 12 : 14)

    Rectangle {
        visible: !bar.vm.overlay
        anchors.fill: parent
        color: bar.colors.surface
        Rectangle { width: parent.width; height: 1; color: bar.colors.divider }
    }

    InterpolatedPosition {
        id: live
        position: bar.vm.positionMs
        duration: bar.vm.durationMs
        playing: bar.vm.moving
        rate: bar.vm.speed
    }

    Column {
        id: column
        x: bar.side
        y: bar.vm.overlay ? 0 : 10
        width: bar.width - 2 * bar.side
        spacing: 4

        TrackBar {
            id: seek
            objectName: "watchSeekBar"
            width: parent.width
            interactive: bar.vm.durationMs > 0
            value: bar.vm.durationMs > 0 ? live.shown / bar.vm.durationMs : 0
            buffered: bar.vm.durationMs > 0 ? bar.vm.bufferedMs / bar.vm.durationMs : -1
            step: bar.vm.durationMs > 0 ? 10000 / bar.vm.durationMs : 0.05
            color: bar.colors.play
            trackColor: Qt.rgba(1, 1, 1, 0.22)
            knobColor: bar.colors.text
            semanticLabel: bar.t.watPosition
            semanticValue: time.text
            onMoveEnded: (f) => bar.vm.seekFraction(f)
        }
        KvText {
            id: phoneTime
            visible: bar.phone
            style: KvType.monoStyle(11.5, 500)
            text: time.text
            color: bar.colors.textSecondary
        }
        Item {
            width: parent.width
            height: 48
            Row {
                id: left
                anchors.verticalCenter: parent.verticalCenter
                spacing: 0
                PlayPauseButton {
                    objectName: "watchPlay"
                    visible: !bar.phone
                    anchors.verticalCenter: parent.verticalCenter
                    diameter: bar.vm.overlay ? 48 : 40
                    glow: true
                    playing: bar.vm.playing
                    playLabel: bar.t.watPlay
                    pauseLabel: bar.t.watPause
                    onPressed: bar.vm.togglePlay()
                }
                Item { visible: !bar.phone; width: 8; height: 1 }
                WatchPill {
                    objectName: "watchBack10"
                    visible: !bar.phone
                    anchors.verticalCenter: parent.verticalCenter
                    label: bar.t.watBack10
                    onTapped: bar.vm.skip(-10)
                    WatchSkipGlyph { backward: true; color: bar.colors.text }
                }
                WatchPill {
                    objectName: "watchForward10"
                    visible: !bar.phone
                    anchors.verticalCenter: parent.verticalCenter
                    label: bar.t.watForward10
                    onTapped: bar.vm.skip(10)
                    WatchSkipGlyph { backward: false; color: bar.colors.text }
                }
                WatchPill {
                    objectName: "watchNextEpisode"
                    visible: bar.vm.hasNext
                    anchors.verticalCenter: parent.verticalCenter
                    icon: KvIcons.regular(0xE5A6)
                    label: bar.t.watNextEpisode
                    onTapped: bar.vm.next()
                }
                Item { width: bar.phone ? 2 : 8; height: 1 }
                KvText {
                    id: time
                    objectName: "watchTime"
                    visible: !bar.phone
                    anchors.verticalCenter: parent.verticalCenter
                    style: KvType.monoStyle(11.5, 500)
                    text: bar.vm.timeText(bar.vm.durationMs > 0 ? live.shown : 0)
                    color: bar.colors.textSecondary
                }
            }
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 0
                WatchPill {
                    objectName: "watchSubtitlesButton"
                    anchors.verticalCenter: parent.verticalCenter
                    bordered: true
                    icon: KvIcons.regular(0xE1A4)
                    text: bar.vm.subtitleCode
                    label: bar.t.watSubtitles + " (C)"
                    semanticLabel: bar.t.watSubtitles
                    active: bar.vm.menu === "subtitles"
                    onTapped: bar.vm.toggleMenu("subtitles")
                }
                Item { width: 4; height: 1 }
                WatchPill {
                    objectName: "watchAudioButton"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: KvIcons.regular(0xE802)
                    label: bar.t.watAudioTrack + " (A)"
                    active: bar.vm.menu === "audio"
                    onTapped: bar.vm.toggleMenu("audio")
                }
                WatchPill {
                    objectName: "watchSpeedButton"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: KvIcons.regular(0xE628)
                    label: bar.t.watSpeed
                    active: bar.vm.menu === "speed"
                    onTapped: bar.vm.toggleMenu("speed")
                }
                WatchPill {
                    objectName: "watchVideoButton"
                    visible: bar.vm.hasEngine
                    anchors.verticalCenter: parent.verticalCenter
                    icon: KvIcons.regular(0xE434)
                    label: bar.t.watVideo
                    active: bar.vm.menu === "video"
                    onTapped: bar.vm.toggleMenu("video")
                }
                WatchPill {
                    objectName: "watchFullscreenButton"
                    visible: !bar.phone
                    anchors.verticalCenter: parent.verticalCenter
                    icon: bar.vm.fullscreen ? KvIcons.regular(0xE1CE) : KvIcons.regular(0xE1D0)
                    label: bar.vm.fullscreen ? bar.t.watExitFullscreen : bar.t.watFullscreen
                    onTapped: bar.vm.toggleFullscreen()
                }
                WatchPill {
                    objectName: "watchLockButton"
                    visible: bar.phone
                    anchors.verticalCenter: parent.verticalCenter
                    icon: KvIcons.regular(0xE2FA)
                    label: bar.t.watLock
                    onTapped: bar.vm.setLocked(true)
                }
            }
        }
    }
}
