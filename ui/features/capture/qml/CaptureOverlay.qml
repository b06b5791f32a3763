// The frozen shot of all screens, dimmed except for the zone the user draws, with the help strip,
// the size label and the action bar. One per capture session.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views
import Kestova.L10n
import Kestova.Capture

FocusScope {
    id: overlay
    objectName: "captureOverlay"
    readonly property var t: L10n.texts
    readonly property color accent: KvTheme.accent

    CaptureOverlayModel {
        id: zone
        overlayWidth: overlay.width
        overlayHeight: overlay.height
    }

    Image {
        objectName: "captureFrozen"
        anchors.fill: parent
        source: zone.pictureUrl
        cache: false
        smooth: true
        mipmap: false
        fillMode: Image.Stretch
    }

    // The pointer layer: every press and drag on the overlay draws or resizes the zone.
    MouseArea {
        id: pointer
        objectName: "captureZoneArea"
        anchors.fill: parent
        cursorShape: Qt.CrossCursor
        acceptedButtons: Qt.LeftButton
        property real pressX: 0
        property real pressY: 0
        property bool drawing: false
        onPressed: (mouse) => {
            pressX = mouse.x
            pressY = mouse.y
            drawing = false
        }
        onPositionChanged: (mouse) => {
            if (!drawing) {
                if (Math.abs(mouse.x - pressX) < Qt.styleHints.startDragDistance
                        && Math.abs(mouse.y - pressY) < Qt.styleHints.startDragDistance) return
                drawing = true
                overlay.forceActiveFocus()
                zone.start(pressX, pressY)
            }
            zone.move(mouse.x, mouse.y)
        }
        onReleased: {
            if (drawing) zone.end()
            drawing = false
        }
    }

    // The scrim around the zone (all of it without a zone), the zone's border and its corners.
    Item {
        id: painter
        anchors.fill: parent
        readonly property bool some: zone.hasZone && zone.zoneWidth > 0 && zone.zoneHeight > 0
        readonly property color scrim: KvTheme.colors.scrim
        Rectangle { color: painter.scrim; x: 0; y: 0; width: parent.width; height: painter.some ? zone.zoneY : parent.height }
        Rectangle {
            visible: painter.some
            color: painter.scrim
            x: 0; y: zone.zoneY + zone.zoneHeight
            width: parent.width; height: parent.height - y
        }
        Rectangle {
            visible: painter.some
            color: painter.scrim
            x: 0; y: zone.zoneY; width: zone.zoneX; height: zone.zoneHeight
        }
        Rectangle {
            visible: painter.some
            color: painter.scrim
            x: zone.zoneX + zone.zoneWidth; y: zone.zoneY
            width: parent.width - x; height: zone.zoneHeight
        }
        Rectangle {
            objectName: "captureZone"
            visible: painter.some
            x: zone.zoneX; y: zone.zoneY; width: zone.zoneWidth; height: zone.zoneHeight
            color: "transparent"
            border.width: 1.5
            border.color: overlay.accent
        }
        Repeater {
            model: painter.some ? 4 : 0
            Rectangle {
                required property int index
                width: 9; height: 9; radius: 2
                color: overlay.accent
                x: zone.zoneX + (index % 2 === 1 ? zone.zoneWidth : 0) - 4.5
                y: zone.zoneY + (index >= 2 ? zone.zoneHeight : 0) - 4.5
            }
        }
    }

    // The help strip over the screen that was under the mouse.
    Rectangle {
        id: help
        objectName: "captureHelp"
        x: zone.helpLeft + (zone.helpWidth - width) / 2
        y: zone.helpTop
        width: helpRow.implicitWidth + 28
        height: 36
        radius: height / 2
        color: KvTheme.colors.surfaceRaised
        border.color: KvTheme.colors.border
        Row {
            id: helpRow
            anchors.centerIn: parent
            spacing: 8
            KvText { anchors.verticalCenter: parent.verticalCenter; style: KvType.label; text: overlay.t.capDragHint }
            Item { width: 4; height: 1 }
            CaptureKeycap { anchors.verticalCenter: parent.verticalCenter; text: overlay.t.capKeyEnter }
            KvText { anchors.verticalCenter: parent.verticalCenter; style: KvType.label; color: KvTheme.colors.textMuted; text: overlay.t.capKeyEnterAction }
            Item { width: 4; height: 1 }
            CaptureKeycap { anchors.verticalCenter: parent.verticalCenter; text: overlay.t.capKeyEsc }
            KvText { anchors.verticalCenter: parent.verticalCenter; style: KvType.label; color: KvTheme.colors.textMuted; text: overlay.t.capKeyEscAction }
        }
    }

    // The size of the zone in physical pixels.
    Rectangle {
        objectName: "captureSize"
        visible: zone.valid
        x: zone.zoneX
        y: zone.labelTop
        width: sizeText.implicitWidth + 14
        height: 24
        radius: 6
        color: KvTheme.colors.surfaceRaised
        KvText {
            id: sizeText
            anchors.centerIn: parent
            style: KvType.mono
            size: 12
            text: zone.sizeText
        }
    }

    CaptureActionBar {
        id: bar
        objectName: "captureBar"
        visible: zone.valid && !zone.dragging
        x: overlay.width - zone.barRightGap - width
        y: zone.barTop
        canFilm: zone.canFilm
        onFullScreen: zone.fullScreen()
        onRecord: zone.record()
        onCopy: zone.copy()
        onSave: zone.save()
        onClose: zone.cancel()
    }

    focus: true
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape) {
            event.accepted = true
            zone.cancel()
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            event.accepted = true
            zone.save()
        }
    }
    Component.onCompleted: Qt.callLater(() => overlay.forceActiveFocus())
}
