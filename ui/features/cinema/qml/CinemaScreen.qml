// "/listen/cinema": films and series with the videos to continue, a filter and a sort. The view
// model lays the content out as rows of a list (headers, the resume row, grid rows, the note);
// this view places them.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Library
import Kestova.Cinema

Item {
    id: screen
    objectName: "cinemaScreen"
    property var params: ({})
    property var fixed: ({})
    property string location
    readonly property var t: L10n.texts
    readonly property bool phone: vm.phone
    readonly property real side: vm.side

    CinemaModel { id: vm; host: screen; width: screen.width }
    TrackActions { id: actions; host: screen }

    function openMenu(kind, index, point) {
        const entry = vm.menuItem(kind, index)
        videoMenu.openAt(point, entry, function() { vm.activate(kind, index) })
    }

    Item {
        id: head
        x: screen.side
        y: screen.phone ? 16 : 24
        width: screen.width - 2 * screen.side
        height: screen.phone ? phoneHead.height : deskHead.height

        Column {
            id: phoneHead
            visible: screen.phone
            width: parent.width
            spacing: 10
            Item {
                width: parent.width
                height: Math.max(phoneTitle.implicitHeight, searchButton.height)
                KvText { id: phoneTitle; anchors.verticalCenter: parent.verticalCenter; style: KvType.display; text: screen.t.navCinema }
                IconButton {
                    id: searchButton
                    objectName: "cinemaSearch"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    icon: KvIcons.regular(0xE30C)
                    label: screen.t.searchHint
                    onTapped: vm.push("/listen/search")
                }
            }
            ChoiceChips {
                objectName: "cinemaChips"
                x: -screen.side
                width: screen.width
                options: vm.filterOptions
                selected: vm.filter
                onChanged: (value) => vm.filter = value
            }
            Item { width: 1; height: 4 }
        }

        Item {
            id: deskHead
            visible: !screen.phone
            width: parent.width
            height: Math.max(titles.implicitHeight, tools.height)
            Column {
                id: titles
                width: parent.width - tools.width - 16
                spacing: 2
                KvText { style: KvType.display; text: screen.t.navMovies }
                KvText {
                    objectName: "cinemaCount"
                    visible: text !== ""
                    width: parent.width
                    style: KvType.bodySm
                    color: KvTheme.colors.textMuted
                    elide: Text.ElideRight
                    text: vm.countLine
                }
            }
            Row {
                id: tools
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                PillSegment {
                    objectName: "cinemaFilter"
                    options: vm.filterOptions
                    selected: vm.filter
                    onChanged: (value) => vm.filter = value
                }
                PillMenu {
                    objectName: "cinemaSort"
                    label: screen.t.cinSort
                    icon: KvIcons.regular(0xE444)
                    options: vm.sortOptions
                    selected: vm.sort
                    onChanged: (value) => vm.sort = value
                }
            }
        }
    }

    Item {
        id: body
        anchors.fill: parent
        anchors.topMargin: head.y + head.height + (screen.phone ? 4 : 20)

        // Made only in their phase: a screen that shows its content creates none of them.
        Loader {
            anchors.fill: parent
            active: vm.phase === "error"
            sourceComponent: LibraryErrorView { error: vm.error; onRetry: vm.retry() }
        }
        Loader {
            width: parent.width
            active: vm.phase === "loading"
            sourceComponent: SkeletonGrid { aspectRatio: 2 / 3; tileWidth: 128; inset: screen.side }
        }
        Loader {
            anchors.fill: parent
            active: vm.phase === "empty"
            sourceComponent: LibraryEmpty {
                objectName: "cinemaEmpty"
                icon: KvIcons.regular(0xE792)
                title: screen.t.cinEmptyTitle
                baseMessage: screen.t.cinEmptyText
                folderKind: "video"
                onAddFolderRequested: (kind) => actions.addFolderAndScan(kind)
            }
        }
        ListView {
            id: list
            objectName: "cinemaList"
            anchors.fill: parent
            visible: vm.phase === "content"
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            reuseItems: true
            cacheBuffer: 600
            model: vm.rowModel
            delegate: Item {
                id: row
                required property var rowData
                width: list.width
                height: rowData.height
                SectionHeader {
                    visible: row.rowData.type === "header"
                    x: screen.side
                    y: row.rowData.above || 0
                    width: parent.width - 2 * screen.side
                    height: 24
                    title: row.rowData.type === "header" ? row.rowData.title : ""
                }
                KvText {
                    visible: row.rowData.type === "note"
                    objectName: "cinemaNothing"
                    y: 40
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    color: KvTheme.colors.textMuted
                    text: row.rowData.type === "note" ? row.rowData.text : ""
                }
                // One slot per column: a reused row keeps its tiles and only takes new data.
                Row {
                    readonly property bool shown: row.rowData.type === "grid" || (row.rowData.type === "resume" && !screen.phone)
                    readonly property var tiles: shown ? row.rowData.tiles : []
                    id: slots
                    visible: shown
                    x: screen.side
                    spacing: row.rowData.gap || 0
                    Repeater {
                        model: slots.shown ? (row.rowData.slots || 0) : 0
                        CinemaTile {
                            required property int index
                            visible: index < slots.tiles.length
                            modelData: visible ? slots.tiles[index] : ({})
                            width: row.rowData.tile || 0
                            landscape: row.rowData.type === "resume"
                            onActivated: (kind, i) => vm.activate(kind, i)
                            onMenu: (kind, i, point) => screen.openMenu(kind, i, point)
                        }
                    }
                }
                // The phone's sideways row of videos to continue, made only in that row.
                Loader {
                    active: row.rowData.type === "resume" && screen.phone
                    width: parent.width
                    height: parent.height
                    sourceComponent: ListView {
                        orientation: ListView.Horizontal
                        spacing: 12
                        leftMargin: screen.side
                        rightMargin: screen.side
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        model: row.rowData.tiles || []
                        delegate: CinemaTile {
                            required property int index
                            modelData: row.rowData.tiles[index]
                            width: 240
                            landscape: true
                            onActivated: (kind, i) => vm.activate(kind, i)
                            onMenu: (kind, i, point) => screen.openMenu(kind, i, point)
                        }
                    }
                }
            }
        }
    }

    VideoMenu {
        id: videoMenu
        anchors.fill: parent
        onEditTags: (item, frameAt) => tagEditor.open(item, frameAt)
    }
    TagEditor {
        id: tagEditor
        anchors.fill: parent
        onFinished: (result) => videoMenu.tagsEdited(result)
    }
}
