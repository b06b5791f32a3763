// The 40 px strip on top of the standard frame: drag to move the window, double-click to
// maximise or restore; the mark and name above the sidebar, the search field in the middle, the
// three window buttons at the end.
import QtQuick
import Kestova.Design
import Kestova.L10n
import Kestova.Shell

Rectangle {
    id: bar
    objectName: "titleBar"
    property real sidebarWidth: 232
    property string location
    property bool showSearch: true
    property QtObject router
    property QtObject windowLayer
    readonly property Item searchInput: searchLoader.item ? searchLoader.item.input : null

    height: 40
    color: KvTheme.colors.chrome

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: KvTheme.colors.divider
        z: 2
    }

    // The move region: every press that no view on it takes.
    MoveRegion {
        id: dragZone
        objectName: "titleDragZone"
        anchors.left: parent.left
        anchors.right: buttons.left
        height: parent.height
        windowLayer: bar.windowLayer
    }

    // The left block above the sidebar; it ignores the pointer, so drags on it move the window.
    Row {
        id: brand
        anchors.left: parent.left
        anchors.leftMargin: bar.sidebarWidth > 100 ? 27 : 23
        anchors.verticalCenter: parent.verticalCenter
        width: bar.sidebarWidth - anchors.leftMargin
        spacing: 10
        clip: true
        KestovaLogo {
            width: 18
            height: 18
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            visible: bar.sidebarWidth > 100
            anchors.verticalCenter: parent.verticalCenter
            width: brand.width - 18 - brand.spacing - 8
            text: L10n.texts.appTitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: KvType.family
            font.pixelSize: 13
            font.weight: Font.ExtraBold
            color: KvTheme.colors.text
        }
    }

    Loader {
        id: searchLoader
        active: bar.showSearch
        readonly property real zoneLeft: bar.sidebarWidth
        readonly property real zoneWidth: buttons.x - zoneLeft
        x: zoneLeft + (zoneWidth - width) / 2
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, Math.min(420, zoneWidth - 32))
        height: 30
        sourceComponent: SearchField {
            location: bar.location
            router: bar.router
            focusHome: bar.parent
        }
        readonly property string tourSpot: "search"
        TourTarget.spot: tourSpot
        TourTarget.active: active
    }

    WindowControls {
        id: buttons
        anchors.right: parent.right
        anchors.top: parent.top
        windowLayer: bar.windowLayer
    }
}
