// The overlay's action bar: Full screen, Record (while the recorder offers it), Copy, Save and
// Close, on a fully rounded bar 44 px high.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views
import Kestova.L10n

Rectangle {
    id: bar
    property bool canFilm: false
    signal fullScreen()
    signal record()
    signal copy()
    signal save()
    signal close()
    readonly property var t: L10n.texts

    width: row.implicitWidth + 12
    height: 44
    radius: 22
    color: KvTheme.colors.surfaceRaised
    border.color: KvTheme.colors.border

    Rectangle {
        // A soft shadow under the bar.
        z: -1
        anchors.fill: parent
        anchors.topMargin: 3
        anchors.bottomMargin: -3
        radius: bar.radius
        color: "#40000000"
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 2
        CaptureBarButton { objectName: "captureFullScreen"; icon: 0xE1D0; label: bar.t.capFullScreen; onTapped: bar.fullScreen() }
        CaptureBarButton {
            objectName: "captureRecord"
            visible: bar.canFilm
            icon: 0xE3EE
            iconColor: "#F07070"
            label: bar.t.capRecord
            onTapped: bar.record()
        }
        Rectangle { width: 1; height: 20; anchors.verticalCenter: parent.verticalCenter; color: KvTheme.colors.divider }
        CaptureBarButton { objectName: "captureCopy"; icon: 0xE1CA; label: bar.t.capCopy; onTapped: bar.copy() }
        CaptureBarButton { objectName: "captureSave"; icon: 0xE248; label: bar.t.capSave; primary: true; onTapped: bar.save() }
        CaptureBarButton { objectName: "captureClose"; icon: 0xE4F6; label: bar.t.capClose; iconOnly: true; onTapped: bar.close() }
    }
}
