// The navigation rail on the left of the standard frame: the space switch, the sections of the
// current space, the downloads card (Get space, expanded) and Settings at the bottom.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Shell

Rectangle {
    id: sidebar
    objectName: "sidebar"
    property string location
    property bool collapsed: false
    property QtObject router
    readonly property alias model: model
    readonly property real pad: collapsed ? 12 : 12
    // When the sections do not fit at their full sizes (a 1280 × 800 window with all of Listen's
    // sections), entries and section titles move closer; what still does not fit scrolls, and a
    // fade at the bottom edge says that more follows.
    readonly property int entryCount: {
        let n = 0
        for (const s of model.sections) n += s.entries.length
        return n
    }
    readonly property int titleCount: {
        let n = 0
        for (const s of model.sections) if ((s.titleKey || "") !== "") ++n
        return n
    }
    readonly property real fullHeight: entryCount * 40 + titleCount * (collapsed ? 17 : 34)
    readonly property bool tight: fullHeight > list.height
    readonly property real entryHeight: tight ? 34 : 38
    readonly property real titleHeight: collapsed ? 17 : (tight ? 26 : 34)

    color: KvTheme.colors.chrome

    SidebarModel {
        id: model
        location: sidebar.location
    }

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: KvTheme.colors.divider
        z: 2
    }

    SpaceSwitch {
        id: spaceSwitch
        anchors.top: parent.top
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: sidebar.pad
        anchors.rightMargin: sidebar.pad + 1
        height: implicitHeight
        isGet: model.isGet
        collapsed: sidebar.collapsed
        router: sidebar.router
    }

    Flickable {
        id: list
        objectName: "sidebarSections"
        readonly property string tourSpot: "library"
        TourTarget.spot: tourSpot
        anchors.top: spaceSwitch.bottom
        anchors.topMargin: 10
        anchors.bottom: card.visible ? card.top : settingsEntry.top
        anchors.bottomMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.rightMargin: 1
        clip: true
        contentHeight: sections.implicitHeight
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: sections
            width: list.width
            Repeater {
                model: model.sections
                Column {
                    required property var modelData
                    required property int index
                    width: sections.width
                    // Section break: a short line when collapsed, the title when expanded.
                    Item {
                        visible: (modelData.titleKey || "") !== ""
                        width: parent.width
                        height: sidebar.titleHeight
                        Rectangle {
                            visible: sidebar.collapsed
                            anchors.centerIn: parent
                            width: 24
                            height: 1
                            color: KvTheme.colors.divider
                        }
                        Text {
                            visible: !sidebar.collapsed
                            anchors.left: parent.left
                            anchors.leftMargin: sidebar.pad + 14
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: 6
                            text: (L10n.texts[modelData.titleKey] || "").toUpperCase()
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.family: KvType.family
                            font.pixelSize: KvType.overline.size
                            font.weight: KvType.overline.weight
                            font.letterSpacing: KvType.overline.letterSpacing
                            color: KvTheme.colors.textFaint
                        }
                    }
                    Column {
                        width: parent.width
                        spacing: 2
                        Repeater {
                            model: modelData.entries
                            NavItem {
                                required property var modelData
                                x: sidebar.pad
                                width: sections.width - 2 * sidebar.pad
                                height: sidebar.entryHeight
                                entry: Object.assign({}, modelData, model.marks[modelData.key])
                                collapsed: sidebar.collapsed
                                getSpace: model.isGet
                                router: sidebar.router
                            }
                        }
                    }
                }
            }
        }
    }

    // More entries below: the list fades out at its bottom edge.
    Rectangle {
        objectName: "sidebarMoreBelow"
        visible: list.contentY + list.height < list.contentHeight - 1
        anchors.left: list.left
        anchors.right: list.right
        anchors.bottom: list.bottom
        height: 28
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(sidebar.color.r, sidebar.color.g, sidebar.color.b, 0) }
            GradientStop { position: 1; color: sidebar.color }
        }
    }

    DownloadsCard {
        id: card
        visible: model.isGet && !sidebar.collapsed
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: sidebar.pad
        anchors.rightMargin: sidebar.pad + 1
        anchors.bottom: settingsEntry.top
        anchors.bottomMargin: 8
        height: implicitHeight
        summary: model.card
        router: sidebar.router
    }

    NavItem {
        id: settingsEntry
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: sidebar.pad
        anchors.rightMargin: sidebar.pad + 1
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        entry: model.settings
        collapsed: sidebar.collapsed
        getSpace: model.isGet
        settings: true
        router: sidebar.router
    }
}
