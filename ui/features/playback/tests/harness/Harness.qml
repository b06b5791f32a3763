import QtQuick
import Kestova.Design
import Kestova.L10n
import Kestova.Views
import Kestova.Playback

Rectangle {
    id: root
    property string scene
    color: KvTheme.colors.background

    Loader {
        anchors.fill: parent
        sourceComponent: root.scene === "states" ? states
                       : root.scene === "trackbar" ? trackbars
                       : root.scene === "toasts" ? toasts
                       : root.scene === "sheet" ? sheet
                       : root.scene === "phone-playing" ? phone : bar
    }

    Component {
        id: states
        Item {
            Row {
                anchors.fill: parent
                anchors.margins: 16
                spacing: 16
                Rectangle {
                    width: (parent.width - 32) / 3; height: parent.height
                    color: KvTheme.colors.surface; radius: 12
                    LibraryEmpty {
                        anchors.fill: parent
                        icon: 0xE33C
                        title: "Your music lives here"
                        baseMessage: "Add a folder and Kestova Media lists every track in it."
                    }
                }
                Column {
                    width: (parent.width - 32) / 3
                    spacing: 16
                    LibraryErrorView { width: parent.width; height: 300; error: "database disk image is malformed (11)" }
                    ErrorCard {
                        width: parent.width
                        tone: "warning"
                        title: "Format not supported"
                        message: "The engine cannot decode this file. The file is not changed."
                        detail: "/music/Some Album/03 - A track with a long name.xyz\nunsupported codec"
                        actions: [{ label: L10n.texts.skipToNext, primary: true }]
                        copyLabel: L10n.texts.copyDetails
                        copiedMessage: L10n.texts.detailsCopied
                    }
                    PathText { width: parent.width; path: "/home/user/Music/A very long folder name/and another one/Final track.flac" }
                }
                Column {
                    width: (parent.width - 32) / 3
                    spacing: 16
                    SkeletonList { width: parent.width; count: 5; rowHeight: 60; inset: 0 }
                    SkeletonGrid { width: parent.width; tileWidth: 120; inset: 0 }
                }
            }
        }
    }

    Component {
        id: trackbars
        Column {
            anchors.centerIn: parent
            spacing: 24
            width: 420
            KvText { text: "Track bars"; style: KvType.title }
            TrackBar { width: parent.width; value: 0.35; buffered: 0.6; semanticLabel: "Playback position" }
            TrackBar { width: parent.width; value: 0; interactive: false }
            TrackBar { width: parent.width; value: 1; color: KvTheme.colors.accent; height: 26 }
            TrackBar { id: focusedBar; width: parent.width; value: 0.7; Component.onCompleted: forceActiveFocus() }
            Row {
                spacing: 16
                Repeater {
                    model: [0, 7000, 252000, 3725000]
                    KvText { text: KvViews.formatClock(modelData); style: KvType.monoStyle(11.5, 500); color: KvTheme.colors.textMuted }
                }
            }
            MarqueeText { width: 200; text: "A title far too long to fit in two hundred pixels"; style: KvType.heading }
            Row {
                spacing: 16
                ScallopClip { width: 96; height: 96; borderWidth: 2; borderColor: KvTheme.colors.play }
                MorphGroup {
                    width: 300; height: 80
                    delegate: MorphButton {
                        color: KvTheme.colors.surfaceRaised
                        restRadius: 24; pressedRadius: 34
                        onPressedChange: (down) => parent.parent.parent.slotPressed(slotIndex, down)
                        KvText { anchors.centerIn: parent; text: "Slot " + (slotIndex + 1); style: KvType.labelStrong }
                    }
                }
            }
        }
    }

    Component {
        id: toasts
        Item {
            ToastHost {
                id: host
                anchors.fill: parent
                toastBottom: 100
                maxWidth: 400
                Timer { running: true; interval: 100; onTriggered: KvToasts.show(host, L10n.texts.detailsCopied,
                                                     { icon: 0xE4E2, action: { label: "Undo", onTap: function() {} } }) }
            }
        }
    }

    Component {
        id: sheet
        Item {
            ToastHost {
                id: host
                anchors.fill: parent
                Timer { running: true; interval: 100; onTriggered: KvToasts.showActionSheet(host, [
                    [{ icon: 0xE3D0, label: "Play next" }, { icon: 0xE6AC, label: "Add to queue", detail: "12" },
                     { icon: 0xE2CE, label: "Go to album" }],
                    [{ icon: 0xE4E2, label: "Remove from library", destructive: true }]
                ], { title: "Midnight Harbour Lights", subtitle: "The Quiet Tides", cover: "" }) }
            }
        }
    }

    Component {
        id: bar
        Item {
            PlaybackBar {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                windowWidth: root.width
            }
        }
    }

    Component {
        id: phone
        Item {
            MobilePlayer { anchors.fill: parent }
            ToastHost { anchors.fill: parent }
        }
    }
}
