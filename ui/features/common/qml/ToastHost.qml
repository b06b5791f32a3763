// The message host of one window: shows its toasts (one at a time, 4 s each) and its action
// sheet above the frame's content. Place it last in the frame, filling it. `toastBottom` is the
// distance of toasts from the bottom (the frame's ToastPlacement), `maxWidth` their width (0 =
// the full width less 12 px on each side).
import QtQuick
import Kestova.Design
import Kestova.L10n
import Kestova.Controls
import Kestova.Views

Item {
    id: root

    property real toastBottom: 16
    property real maxWidth: 0
    // The colour of the toast's icon and action: the accent of the space shown (the frame sets it).
    property color accent: KvTheme.colors.play
    property color accentSoft: KvTheme.colors.playSoft
    readonly property alias controller: ctl
    readonly property alias sheet: sheet

    ToastController {
        id: ctl
        host: root
        onSheetRequested: (groups, header, onClosed) => sheet.openWith(groups, header, onClosed)
    }

    Rectangle {
        id: toast
        objectName: "toast"
        readonly property bool showing: ctl.phase === "showing"
        visible: ctl.phase !== "none" || opacity > 0
        width: root.maxWidth > 0 ? Math.min(root.maxWidth, root.width - 32) : root.width - 24
        height: Math.max(48, content.implicitHeight + 24)
        x: (root.width - width) / 2
        y: root.height - root.toastBottom - ctl.lift - height + (showing ? 0 : 12)
        opacity: showing ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: toast.showing ? 220 : ctl.leaveMs } }
        Behavior on y { NumberAnimation { duration: toast.showing ? 220 : ctl.leaveMs; easing.type: Easing.Bezier; easing.bezierCurve: KvMotion.standard } }
        radius: 14
        color: KvTheme.colors.surfaceRaised
        border.width: 1
        border.color: KvTheme.colors.popupBorder
        clip: true

        Row {
            id: content
            x: 16
            width: parent.width - 16 - 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0

            Rectangle {
                visible: ctl.icon !== 0
                width: 30; height: 30; radius: 15
                anchors.verticalCenter: parent.verticalCenter
                color: root.accentSoft
                KvIcon { anchors.centerIn: parent; icon: ctl.icon; size: 16; color: root.accent }
            }
            Item { visible: ctl.icon !== 0; width: 12; height: 1 }
            // A picture the toast is about (a screenshot's thumbnail): 64 × 36, cropped to fill.
            Rectangle {
                visible: ctl.image.length > 0
                width: 64; height: 36; radius: 8
                anchors.verticalCenter: parent.verticalCenter
                color: KvTheme.colors.surface
                clip: true
                Image {
                    objectName: "toastImage"
                    anchors.fill: parent
                    source: ctl.image
                    fillMode: Image.PreserveAspectCrop
                    sourceSize.width: 128
                    asynchronous: false
                }
            }
            Item { visible: ctl.image.length > 0; width: 12; height: 1 }
            KvText {
                objectName: "toastMessage"
                anchors.verticalCenter: parent.verticalCenter
                width: content.width - (ctl.icon !== 0 ? 42 : 0) - (ctl.image.length > 0 ? 76 : 0) - (action.visible ? action.width + 8 : 0) - close.width - 8
                style: KvType.bodySm
                text: ctl.message
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Item { width: 8; height: 1 }
            Pressable {
                id: action
                objectName: "toastAction"
                visible: ctl.actionLabel.length > 0
                anchors.verticalCenter: parent.verticalCenter
                width: actionText.implicitWidth + 20
                height: 36
                radius: 8
                hoverColor: KvTheme.colors.hover
                semanticLabel: ctl.actionLabel
                onTapped: ctl.runAction()
                KvText {
                    id: actionText
                    anchors.centerIn: parent
                    style: KvType.labelStrong
                    text: ctl.actionLabel
                    color: root.accent
                }
            }
            IconButton {
                id: close
                anchors.verticalCenter: parent.verticalCenter
                icon: 0xE4F6
                iconSize: 16
                label: L10n.texts.toastClose
                onTapped: ctl.dismiss()
            }
        }
    }

    ActionSheet {
        id: sheet
        anchors.fill: parent
    }
}
