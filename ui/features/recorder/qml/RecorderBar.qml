// The floating bar the window becomes while recording: the countdown, the elapsed time, pause and
// resume, the microphone and stop.
import QtQuick
import QtQuick.Window
import Kestova.Design
import Kestova.Controls
import Kestova.Views
import Kestova.L10n
import Kestova.Recorder

Rectangle {
    id: bar
    objectName: "recorderBar"
    readonly property var t: L10n.texts
    readonly property color red: "#F07070"
    color: KvTheme.colors.surfaceRaised
    radius: height / 2
    border.color: KvTheme.colors.border

    RecorderBarModel { id: rec }

    // The button whose tip shows (after the theme's delay) in tipWindow, under the bar.
    property Item tipFor: null
    property Item tipPending: null
    function hint(button, hovered) {
        if (hovered) {
            tipPending = button
            tipDelay.restart()
        } else {
            // The pointer may already be on the next button: only this button's tip goes.
            if (tipPending === button) {
                tipDelay.stop()
                tipPending = null
            }
            if (tipFor === button) tipFor = null
        }
    }
    Timer {
        id: tipDelay
        interval: KvTheme.tooltipDelay
        onTriggered: bar.tipFor = bar.tipPending
    }
    Window {
        id: tipWindow
        objectName: "recorderBarTip"
        readonly property point at: bar.tipFor ? bar.tipFor.mapToGlobal(bar.tipFor.width / 2, 0) : Qt.point(0, 0)
        readonly property point barAt: bar.tipFor ? bar.mapToGlobal(0, bar.height) : Qt.point(0, 0)
        transientParent: bar.Window.window
        flags: Qt.ToolTip | Qt.FramelessWindowHint | Qt.WindowDoesNotAcceptFocus | Qt.WindowTransparentForInput
        color: KvTheme.colors.surfaceRaised
        width: tipBubble.width
        height: tipBubble.height
        x: Math.round(at.x - width / 2)
        y: Math.round(barAt.y + 6)
        visible: bar.tipFor !== null && bar.visible
        KvToolTip {
            id: tipBubble
            radius: 0  // the window is square: no corners of another colour
            text: bar.tipFor ? bar.tipFor.label : ""
        }
    }

    component RoundButton: Pressable {
        id: rb
        property int icon: 0
        property string label
        property color iconColor: KvTheme.colors.text
        width: 36; height: 36; radius: 18
        hoverColor: KvTheme.colors.hover
        semanticLabel: label
        // The bar's window is as tall as the bar: the tip shows in a window of its own below it.
        onHoveredChanged: bar.hint(rb, hovered)
        onVisibleChanged: if (!visible) bar.hint(rb, false)
        KvIcon { anchors.centerIn: parent; icon: rb.icon; size: 18; color: rb.iconColor }
    }
    component StopButton: Pressable {
        id: sb
        property string label
        width: stopRow.implicitWidth + 28; height: 36; radius: 18
        semanticLabel: label
        Rectangle { anchors.fill: parent; radius: 18; color: KvTheme.colors.danger }
        Row {
            id: stopRow
            anchors.centerIn: parent
            spacing: 8
            Rectangle { width: 12; height: 12; radius: 2; color: "white"; anchors.verticalCenter: parent.verticalCenter }
            KvText { anchors.verticalCenter: parent.verticalCenter; style: KvType.labelStrong; color: "white"; text: sb.label }
        }
    }

    Row {
        id: countdownRow
        visible: rec.phase === "countdown"
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        KvText { anchors.verticalCenter: parent.verticalCenter; style: KvType.label; color: KvTheme.colors.textMuted; text: bar.t.recBarStartingIn }
        KvText {
            objectName: "recorderCountdown"
            anchors.verticalCenter: parent.verticalCenter
            style: KvType.mono; size: 20; font.weight: Font.Bold; color: bar.red
            text: rec.countdown
        }
    }
    StopButton {
        objectName: "recorderCancel"
        visible: rec.phase === "countdown"
        anchors.right: parent.right; anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        label: bar.t.recBarCancel
        onTapped: rec.cancel()
    }

    Row {
        visible: rec.phase === "finalizing"
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        Item {
            width: 16; height: 16
            anchors.verticalCenter: parent.verticalCenter
            Rectangle {
                anchors.fill: parent; radius: 8
                color: "transparent"; border.width: 2; border.color: KvTheme.accent
                RotationAnimator on rotation { from: 0; to: 360; duration: 900; loops: Animation.Infinite; running: rec.phase === "finalizing" }
                Rectangle { width: 6; height: 6; radius: 3; color: bar.color; x: 5; y: -2 }
            }
        }
        KvText { anchors.verticalCenter: parent.verticalCenter; style: KvType.label; text: bar.t.recBarFinishing }
    }

    Row {
        visible: rec.phase === "recording" || rec.phase === "paused"
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        Rectangle {
            width: 10; height: 10; radius: 5
            anchors.verticalCenter: parent.verticalCenter
            color: rec.phase === "paused" ? "#5B6B7C" : bar.red
        }
        KvText {
            objectName: "recorderLabel"
            anchors.verticalCenter: parent.verticalCenter
            style: KvType.mono; size: 11; font.weight: Font.Bold; color: bar.red
            text: rec.phase === "paused" ? bar.t.recBarPause : bar.t.recBarRec
        }
        KvText {
            objectName: "recorderClock"
            width: Math.max(72, implicitWidth)
            anchors.verticalCenter: parent.verticalCenter
            style: KvType.mono; size: 14
            text: rec.clock
        }
        Rectangle { width: 1; height: 20; anchors.verticalCenter: parent.verticalCenter; color: KvTheme.colors.divider }
        RoundButton {
            objectName: rec.phase === "paused" ? "recorderResume" : "recorderPause"
            anchors.verticalCenter: parent.verticalCenter
            icon: rec.phase === "paused" ? 0xE3D0 : 0xE39E
            label: rec.phase === "paused" ? bar.t.recBarResumeTip : bar.t.recBarPauseTip
            onTapped: rec.phase === "paused" ? rec.resume() : rec.pause()
        }
        RoundButton {
            objectName: "recorderMic"
            visible: rec.micShown
            anchors.verticalCenter: parent.verticalCenter
            icon: rec.micMuted ? 0xE328 : 0xE326
            iconColor: rec.micMuted ? "#64748B" : KvTheme.colors.text
            label: rec.micMuted ? bar.t.recBarUnmute : bar.t.recBarMute
            onTapped: rec.toggleMic()
        }
    }
    StopButton {
        objectName: "recorderStop"
        visible: rec.phase === "recording" || rec.phase === "paused"
        anchors.right: parent.right; anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        label: bar.t.recBarStop
        onTapped: rec.stop()
    }
}
