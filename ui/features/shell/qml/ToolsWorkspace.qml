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
    // The converter's part (active tool, job count, queue status), from its own module: the shell
    // cannot link the converter, so it loads the converter's link by its resource path.
    readonly property QtObject convert: convertLink.item
    Loader {
        id: convertLink
        active: workspace.visible
        source: "qrc:/Kestova/Convert/ConvertRailLink.qml"
    }
    // A converter entry sets the converter's tool (none for the general entry), then shows it.
    function openConverter(entry) {
        if (workspace.convert) workspace.convert.choose(entry.category || "", entry.format || "")
        workspace.open("/get/convert")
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
        // The converter's queue, while a job converts or waits: "2 running · 1 waiting".
        Row {
            objectName: "toolsQueueStatus"
            visible: workspace.convert !== null && workspace.convert.queueText !== ""
            anchors.right: windowControls.left
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Rectangle { width: 6; height: 6; radius: 3; color: KvTheme.accent; anchors.verticalCenter: parent.verticalCenter }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                font.family: KvType.body.font.family; font.pixelSize: 12
                color: "#B4B6BB"
                textFormat: Text.PlainText
                text: workspace.convert ? workspace.convert.queueText : ""
            }
        }
        WindowControls {
            id: windowControls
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
            { label: workspace.t.toolsConvert, icon: 0xE094, converter: true, format: "", name: "railConvert" },
            { label: workspace.t.cvToolCompress, icon: 0xE958, converter: true, category: "video", format: "compress", name: "railCompress" },
            { label: workspace.t.cvToolCut, icon: 0xEAE0, converter: true, category: "video", format: "cut", name: "railCut" },
            { label: workspace.t.cvToolCrop, icon: 0xE1D4, converter: true, category: "video", format: "crop", name: "railCrop" },
            { label: workspace.t.cvToolJoin, icon: 0xED3E, converter: true, category: "video", format: "join", name: "railJoin" },
            { label: workspace.t.cvToolExtract, icon: 0xE802, converter: true, category: "audio", format: "extract", name: "railExtract" },
            { label: workspace.t.cvToolFrames, icon: 0xE836, converter: true, category: "video", format: "frames", name: "railFrames" },
            { label: workspace.t.cvToolResize, icon: 0xE0A6, converter: true, category: "image", format: "resize", name: "railResize" },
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
                readonly property bool converter: modelData.converter === true
                // A converter entry follows the converter's active tool on its route (the general
                // entry: no tool); another entry its route.
                readonly property bool selected: heading ? false
                    : converter ? (workspace.convert ? workspace.convert.selected(workspace.location, modelData.format)
                                                     : workspace.location === "/get/convert" && modelData.format === "")
                    : workspace.location === modelData.route
                // Only the general entry has a badge: the number of jobs in the converter's list.
                readonly property string badge: converter && modelData.format === "" && workspace.convert
                                                ? workspace.convert.badge : ""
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
                    onTapped: row.converter ? workspace.openConverter(row.modelData) : workspace.open(row.modelData.route)
                    Rectangle { anchors.fill: parent; radius: 6; visible: row.selected; color: "#26282B" }
                    Rectangle { visible: row.selected; x: 0; width: 3; height: 16; radius: 1.5; anchors.verticalCenter: parent.verticalCenter; color: KvTheme.accent }
                    KvIcon {
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        icon: row.heading ? 0 : row.modelData.icon
                        size: 16
                        color: row.selected ? "#ECEDEE" : "#8A8D93"
                    }
                    Text {
                        x: 38
                        width: parent.width - 46 - (row.badge !== "" ? railBadge.width + 6 : 0)
                        anchors.verticalCenter: parent.verticalCenter
                        font.family: KvType.body.font.family; font.pixelSize: 13
                        font.weight: row.selected ? 600 : 400
                        color: row.selected ? "#ECEDEE" : "#B4B6BB"
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        text: row.heading ? "" : row.modelData.label
                    }
                    Text {
                        id: railBadge
                        objectName: row.badge !== "" ? "railBadge" : ""
                        visible: row.badge !== ""
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        font.family: KvType.monoFamily; font.pixelSize: 11; font.weight: 600
                        color: row.selected ? "#ECEDEE" : "#8A8D93"
                        textFormat: Text.PlainText
                        text: row.badge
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
