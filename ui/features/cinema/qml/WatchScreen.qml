// "/listen/cinema/watch": the video player screen. It shows whatever entry is current in the play
// queue: the picture, the top row (back, title, "Listen only"), the controls bar, the menu panel,
// the chapters side panel (windowed, from 1100 px) and, in phone mode, the centre controls and
// the lock. Windowed layout: the video above the bar. Overlay layout (full screen, phone): the
// video fills the screen, the controls fade over it and hide while playing.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Cinema

FocusScope {
    id: screen
    objectName: "watchScreen"
    property var params: ({})
    property var fixed: ({})
    property string location
    readonly property var t: L10n.texts
    readonly property var colors: KvTheme.darkColors
    readonly property WatchModel watchModel: vm
    focus: true

    function handleKey(e) { return vm.key(e.key, e.modifiers, e.isAutoRepeat) }

    WatchModel {
        id: vm
        host: screen
        // The side panel follows the window's width (the shell's sidebar is part of it).
        width: screen.Window.width > 0 ? screen.Window.width : screen.width
        controlsHeight: overlayBar.height + 8
        onFocusRequested: screen.forceActiveFocus()
    }
    PlaybackErrorState { id: playbackError }

    Component.onCompleted: Qt.callLater(function () { screen.forceActiveFocus() })
    Keys.onPressed: (e) => { e.accepted = screen.handleKey(e) }

    Rectangle { anchors.fill: parent; color: screen.colors.videoBackground }

    // Any pointer movement wakes the controls; the pointer hides with them. The scene repeats
    // hover events at a resting pointer while the picture plays: the model ignores those.
    HoverHandler {
        id: hover
        cursorShape: vm.shown ? Qt.ArrowCursor : Qt.BlankCursor
        onPointChanged: vm.pointerMoved(hover.point.scenePosition.x, hover.point.scenePosition.y)
    }

    Item {
        id: main
        width: screen.width - (vm.sidePanel ? side.width : 0)
        height: screen.height

        // ---- the video area
        Item {
            id: videoArea
            objectName: "watchVideoArea"
            width: main.width
            height: vm.overlay ? main.height : main.height - windowedBar.height

            // The engine's video output view, made by the view model (aspect and fill follow the
            // adjustments).
            Item {
                id: videoHolder
                anchors.fill: parent
                Component.onCompleted: vm.showVideoIn(videoHolder)
            }
            KvText {
                objectName: "watchOpening"
                visible: vm.opening
                anchors.centerIn: parent
                style: KvType.body
                text: screen.t.watOpening
                color: screen.colors.textSecondary
            }
            // The card has the width it is given (at most 520, within the picture's margins),
            // so its texts wrap and its actions flow inside it.
            Loader {
                objectName: "watchError"
                anchors.centerIn: parent
                width: Math.min(520, videoArea.width - 48)
                height: item ? item.implicitHeight : 0
                active: vm.failed && playbackError.hasError
                sourceComponent: PlaybackErrorView { state: playbackError }
            }

            // A click plays or pauses (desktop) once the double-click time has passed without a
            // second click; a double click toggles full screen.
            Timer {
                id: singleTap
                interval: Qt.styleHints.mouseDoubleClickInterval
                onTriggered: vm.tapVideo()
            }
            TapHandler {
                id: taps
                gesturePolicy: TapHandler.ReleaseWithinBounds
                onPressedChanged: if (taps.pressed && vm.gestures) vm.doubleTapDown(taps.point.position.x)
                onTapped: (eventPoint, button) => {
                    if (taps.tapCount >= 2) {
                        singleTap.stop()
                        vm.doubleTapVideo(videoArea.width)
                    } else if (vm.desktop || vm.gestures) {
                        singleTap.restart()
                    } else {
                        vm.tapVideo()
                    }
                }
            }
            PinchHandler {
                id: pinch
                enabled: vm.gestures
                target: null
                onActiveChanged: if (pinch.active) vm.pinchStart()
                onActiveScaleChanged: vm.pinchUpdate(pinch.activeScale, 2)
            }

            // Windowed: the top row over the picture's top edge.
            WatchTopRow {
                visible: !vm.overlay
                shaded: true
                width: parent.width
                vm: screen.watchModel
            }
            Item {
                id: menuAnchor
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.bottom: parent.bottom
                anchors.bottomMargin: vm.overlay ? overlayBar.height + 8 : 8
                width: 1
                height: 1
            }
        }

        WatchControls {
            id: windowedBar
            visible: !vm.overlay
            y: videoArea.height
            width: main.width
            vm: screen.watchModel
        }

        // ---- the overlay layer
        Item {
            id: layer
            objectName: "watchOverlay"
            visible: vm.overlay
            anchors.fill: parent
            opacity: vm.shown ? 1 : 0
            enabled: vm.shown
            Behavior on opacity { NumberAnimation { duration: KvMotion.dialog } }

            Item {
                anchors.fill: parent
                visible: !vm.locked
                Rectangle {
                    width: parent.width
                    height: 140
                    gradient: Gradient {
                        GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.62) }
                        GradientStop { position: 1; color: "transparent" }
                    }
                }
                Rectangle {
                    y: parent.height - height
                    width: parent.width
                    height: 200
                    gradient: Gradient {
                        GradientStop { position: 0; color: "transparent" }
                        GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.72) }
                    }
                }
                WatchTopRow {
                    width: parent.width
                    vm: screen.watchModel
                }
                Row {
                    objectName: "watchCenterControls"
                    visible: !vm.desktop
                    anchors.centerIn: parent
                    spacing: 44
                    Pressable {
                        width: 52; height: 52; radius: 26
                        anchors.verticalCenter: parent.verticalCenter
                        semanticLabel: screen.t.watBack10
                        onTapped: vm.skip(-10)
                        Rectangle { anchors.fill: parent; radius: 26; color: Qt.rgba(0, 0, 0, 0.45) }
                        WatchSkipGlyph { anchors.centerIn: parent; scale: 1.25; backward: true }
                    }
                    PlayPauseButton {
                        anchors.verticalCenter: parent.verticalCenter
                        diameter: 68
                        iconSize: 30
                        glow: true
                        playing: vm.playing
                        playLabel: screen.t.watPlay
                        pauseLabel: screen.t.watPause
                        onPressed: vm.togglePlay()
                    }
                    Pressable {
                        width: 52; height: 52; radius: 26
                        anchors.verticalCenter: parent.verticalCenter
                        semanticLabel: screen.t.watForward10
                        onTapped: vm.skip(10)
                        Rectangle { anchors.fill: parent; radius: 26; color: Qt.rgba(0, 0, 0, 0.45) }
                        WatchSkipGlyph { anchors.centerIn: parent; scale: 1.25; backward: false }
                    }
                }
                WatchControls {
                    id: overlayBar
                    y: parent.height - height - 8
                    width: parent.width
                    vm: screen.watchModel
                }
            }
            Pressable {
                objectName: "watchUnlock"
                visible: vm.locked
                x: 20
                y: parent.height - height - 24
                width: unlockRow.implicitWidth + 28
                height: 40
                radius: 20
                pressScale: 0.94
                semanticLabel: screen.t.watUnlock
                onTapped: vm.setLocked(false)
                Rectangle { anchors.fill: parent; radius: 20; color: Qt.rgba(0, 0, 0, 0.6) }
                Row {
                    id: unlockRow
                    anchors.centerIn: parent
                    spacing: 8
                    KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.fill(0xE2FA); size: 18; color: screen.colors.text }
                    KvText { anchors.verticalCenter: parent.verticalCenter; style: KvType.labelStrong; text: screen.t.watUnlock; color: screen.colors.text }
                }
            }
        }

        // The flash bubble, shown whether the controls are or not; it takes no input.
        Rectangle {
            objectName: "watchFlash"
            visible: vm.flashText !== ""
            x: (main.width - width) / 2 + vm.flashX * (main.width - width) / 2
            y: (videoArea.height - height) / 2
            width: flashText.implicitWidth + 32
            height: 44
            radius: 22
            color: Qt.rgba(0, 0, 0, 0.66)
            KvText {
                id: flashText
                anchors.centerIn: parent
                style: KvType.monoStyle(16, 700)
                text: vm.flashText
                color: screen.colors.text
            }
        }
    }

    WatchSidePanel {
        id: side
        visible: vm.sidePanel
        x: screen.width - width
        height: screen.height
        vm: screen.watchModel
    }

    WatchMenuPanel {
        anchorItem: menuAnchor
        vm: screen.watchModel
        keyHandler: screen.handleKey
    }
}
