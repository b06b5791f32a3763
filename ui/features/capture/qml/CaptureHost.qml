// Around every screen of the app: lays the capture overlay over the whole window while an area
// capture is open, and shows a notice for every capture (the saved file with Open, a copied
// picture with Save, or the failure).
import QtQuick
import Kestova.Capture

Item {
    id: host
    default property alias content: inner.data

    CaptureHostModel { id: model }

    Item {
        id: inner
        anchors.fill: parent
    }

    Loader {
        id: overlay
        objectName: "captureOverlayLoader"
        anchors.fill: parent
        active: model.open
        sourceComponent: CaptureOverlay {}
    }
}
