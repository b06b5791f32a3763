// The media-tools workspace around the converter, recorder and screenshot screens, on the tools'
// dark background: its own top bar (drag to move, double-click to maximise, window buttons) over
// the tool screen.
import QtQuick
import Kestova.Design
import Kestova.Shell

Item {
    id: workspace
    objectName: "toolsWorkspace"
    property string location
    property QtObject windowLayer
    readonly property Item contentSlot: slot

    Rectangle {
        id: top
        width: parent.width
        height: 44
        color: KvTheme.toolsDarkColors.chrome
        MoveRegion {
            anchors.fill: parent
            windowLayer: workspace.windowLayer
        }
        KestovaLogo {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
        }
        WindowControls {
            anchors.right: parent.right
            windowLayer: workspace.windowLayer
            buttonWidth: 44
            buttonHeight: 44
            hoverColor: "#242528"
            iconColor: "#8A8D93"
        }
    }
    Item {
        id: slot
        anchors.top: top.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
    }
}
