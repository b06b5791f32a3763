// The guided tour's layer: the wrapped content, and while a step is shown that step's overlay
// over the whole window. The overlay is made anew for every step, so each step measures its spot
// afresh. It lies outside the desktop shell: keys it passes on never reach the shell's shortcuts.
import QtQuick
import Kestova.Shell

Item {
    id: host
    objectName: "tourHost"
    default property alias content: contentHolder.data
    readonly property int step: tourModel.step
    readonly property Item overlay: overlayLoader.item
    property Item focusBefore: null

    TourHostModel {
        id: tourModel
        onStepChanged: {
            const window = host.Window.window
            if (!overlayLoader.active && tourModel.step >= 0 && window) host.focusBefore = window.activeFocusItem
            overlayLoader.active = false
            overlayLoader.active = tourModel.step >= 0
            // Back to where the keyboard was, so that the shell's shortcuts work again.
            if (tourModel.step < 0) {
                if (host.focusBefore) host.focusBefore.forceActiveFocus()
                else contentHolder.forceActiveFocus()
                host.focusBefore = null
            }
        }
    }

    FocusScope {
        id: contentHolder
        anchors.fill: parent
        focus: true
    }

    Loader {
        id: overlayLoader
        anchors.fill: parent
        z: 1000
        active: false
        sourceComponent: TourOverlay {
            step: tourModel.step
            host: tourModel
        }
        Component.onCompleted: active = tourModel.step >= 0
    }
}
