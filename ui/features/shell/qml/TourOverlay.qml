// One step of the guided tour: the scrim with a hole around the spot, the card beside it, and the
// keys. Clicks, wheel turns and hovering anywhere outside the card stop here, the hole included.
import QtQuick
import Kestova.Design
import Kestova.Shell

Item {
    id: overlay
    objectName: "tourOverlay"
    required property int step
    required property QtObject host  // TourHostModel
    readonly property alias model: measure

    TourOverlayModel {
        id: measure
        step: overlay.step
        window: overlay.Window.window
        width: overlay.width
        height: overlay.height
        onMeasured: focusNode.forceActiveFocus()
    }

    TourSpotPainter {
        anchors.fill: parent
        hasHole: measure.hasHole
        hole: measure.hole
        scrim: KvTheme.colors.scrim
    }

    MouseArea {
        objectName: "tourBlocker"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        preventStealing: true
        onWheel: (wheel) => { wheel.accepted = true }
    }

    Item {
        id: focusNode
        objectName: "tourFocus"
        focus: true
        Keys.onPressed: (event) => {
            try {
                if (event.key === Qt.Key_Escape) {
                    overlay.host.finish()
                } else if (event.key === Qt.Key_Right || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                    overlay.host.next()
                } else if (event.key === Qt.Key_Left) {
                    overlay.host.back()
                } else {
                    event.accepted = false
                    return
                }
                event.accepted = true
            } catch (e) {
                console.warn("tour key failed:", e)
            }
        }
    }

    TourCard {
        x: measure.cardOrigin.x
        y: measure.cardOrigin.y
        step: overlay.step
        onSkipRequested: overlay.host.finish()
        onBackRequested: overlay.host.back()
        onNextRequested: overlay.host.next()
    }
}
