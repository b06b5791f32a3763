// The media-tools workspace around the converter, recorder and screenshot screens, always on the
// tools' dark colours: its own title bar (back to the app, the product and "PC tools", drag to
// move, double-click to maximise, window buttons), the rail of tools, and the tool screen.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Shell

Item {
    id: workspace
    objectName: "toolsWorkspace"
    property string location
    property QtObject windowLayer
    property QtObject router
    readonly property Item contentSlot: slot
    readonly property var t: L10n.texts

    function open(route) {
        if (workspace.router && workspace.location !== route) workspace.router.go(route)
    }

    Rectangle {
        id: top
        width: parent.width
        height: 44
        color: KvTheme.toolsDarkColors.chrome
        MoveRegion {
            anchors.fill: parent
            windowLayer: workspace.windowLayer
        }
        Row {
            x: 6
            height: parent.height
            spacing: 8
            Pressable {
                objectName: "toolsBack"
                width: 36; height: 32
                anchors.verticalCenter: parent.verticalCenter
                radius: 6
                hoverColor: "#242528"
                semanticLabel: workspace.t.toolsBack
                tooltip: workspace.t.toolsBack
                onTapped: workspace.router && workspace.router.go("/get")
                KvIcon { anchors.centerIn: parent; icon: 0xE138; size: 18; color: "#B4B6BB" }
            }
            KestovaLogo { width: 18; height: 18; anchors.verticalCenter: parent.verticalCenter }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                font.family: KvType.body.font.family; font.pixelSize: 13
                color: "#8A8D93"
                textFormat: Text.PlainText
                text: workspace.t.appTitle
            }
            KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: 0xE13A; size: 12; color: "#62656B" }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                font.family: KvType.body.font.family; font.pixelSize: 13; font.weight: 600
                color: "#ECEDEE"
                textFormat: Text.PlainText
                text: workspace.t.toolsTitle
            }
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

    // The rail: the converter's tools, then the two capture tools.
    Rectangle {
        id: rail
        objectName: "toolsRail"
        anchors.top: top.bottom
        anchors.bottom: parent.bottom
        width: 208
        color: "transparent"
        Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: "#2B2D31" }
        readonly property var entries: [
            { heading: workspace.t.toolsSectionConvert },
            { label: workspace.t.toolsConvert, icon: 0xE094, route: "/get/convert", general: true },
            { label: workspace.t.toolsCompress, icon: 0xE958, route: "/get/convert" },
            { label: workspace.t.toolsCut, icon: 0xEAE0, route: "/get/convert" },
            { label: workspace.t.toolsCrop, icon: 0xE1D4, route: "/get/convert" },
            { label: workspace.t.toolsJoin, icon: 0xED3E, route: "/get/convert" },
            { label: workspace.t.toolsExtract, icon: 0xE802, route: "/get/convert" },
            { label: workspace.t.toolsFrames, icon: 0xE836, route: "/get/convert" },
            { label: workspace.t.toolsResize, icon: 0xE0A6, route: "/get/convert" },
            { heading: workspace.t.toolsSectionCapture },
            { label: workspace.t.recTitle, icon: 0xE3EE, route: "/get/recorder", name: "railRecorder" },
            { label: workspace.t.toolsScreenshot, icon: 0xE69A, route: "/get/screenshot", name: "railScreenshot" }
        ]
        ListView {
            anchors.fill: parent
            anchors.topMargin: 8
            anchors.rightMargin: 1
            clip: true
            model: rail.entries
            delegate: Item {
                id: row
                required property var modelData
                readonly property bool heading: modelData.heading !== undefined
                // Without the converter's active tool, only its general entry follows the route.
                readonly property bool selected: !heading && workspace.location === modelData.route
                                                 && (modelData.route !== "/get/convert" || modelData.general === true)
                width: ListView.view.width
                height: heading ? 30 : 32
                Text {
                    visible: row.heading
                    x: 16
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 6
                    font.family: KvType.body.font.family; font.pixelSize: 11; font.weight: 600
                    color: "#8A8D93"
                    textFormat: Text.PlainText
                    text: row.heading ? row.modelData.heading : ""
                }
                Pressable {
                    visible: !row.heading
                    objectName: row.modelData.name !== undefined ? row.modelData.name : ""
                    x: 8
                    width: parent.width - 16
                    height: 32
                    radius: 6
                    hoverColor: "#242528"
                    semanticLabel: row.heading ? "" : row.modelData.label
                    selected: row.selected
                    onTapped: workspace.open(row.modelData.route)
                    Rectangle { anchors.fill: parent; radius: 6; visible: row.selected; color: "#26282B" }
                    Rectangle { visible: row.selected; x: 0; width: 3; height: 16; radius: 1.5; anchors.verticalCenter: parent.verticalCenter; color: "#35C9BD" }
                    KvIcon {
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        icon: row.heading ? 0 : row.modelData.icon
                        size: 16
                        color: row.selected ? "#ECEDEE" : "#8A8D93"
                    }
                    Text {
                        x: 38
                        width: parent.width - 46
                        anchors.verticalCenter: parent.verticalCenter
                        font.family: KvType.body.font.family; font.pixelSize: 13
                        font.weight: row.selected ? 600 : 400
                        color: row.selected ? "#ECEDEE" : "#B4B6BB"
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        text: row.heading ? "" : row.modelData.label
                    }
                }
            }
        }
    }

    Item {
        id: slot
        anchors.top: top.bottom
        anchors.left: rail.right
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
    }
}
