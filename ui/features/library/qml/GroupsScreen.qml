// All albums ("/listen/music/albums") or all artists ("/listen/music/artists", fixed.kind). The
// view model (GroupsModel) decides what is shown; this view lays out the header, the sort menu,
// the grid/list toggle, the filter chips and the grid or list of the shown groups.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Covers
import Kestova.L10n
import Kestova.Views
import Kestova.Library

Item {
    id: screen
    objectName: "groupsScreen"
    property var params: ({})
    property var fixed: ({})
    property string location

    readonly property string kind: fixed && fixed.kind === "artist" ? "artist" : "album"
    readonly property bool albums: kind === "album"
    readonly property bool phone: phoneLib.phone
    readonly property var grid: groups.grid(body.width)

    GroupsModel {
        id: groups
        kind: screen.kind
        phone: screen.phone
    }
    TrackActions { id: actions; host: screen }
    PhoneLibrary { id: phoneLib }
    Loader {
        id: phoneHeader
        width: screen.width
        active: screen.phone
        sourceComponent: PhoneLibraryHeader { route: screen.albums ? "/listen/music/albums" : "/listen/music/artists" }
    }

    // ---------------------------------------------------------------------------------- header
    Column {
        id: header
        x: screen.phone ? 20 : 32
        y: screen.phone ? phoneHeader.height + 12 : 24
        width: screen.width - 2 * x
        spacing: 14

        Item {
            width: parent.width
            height: 56
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - tools.width - 16
                KvText {
                    style: KvType.display
                    text: groups.title
                }
                KvText {
                    objectName: "groupsSummary"
                    width: parent.width
                    elide: Text.ElideRight
                    style: KvType.bodySm
                    color: KvTheme.colors.textMuted
                    text: groups.summary
                }
            }
            Row {
                id: tools
                visible: !screen.phone
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10

                Pressable {
                    id: sortButton
                    objectName: "sortButton"
                    height: 36
                    width: sortRow.implicitWidth + 28
                    radius: 999
                    semanticLabel: groups.sortButtonLabel
                    hoverColor: KvTheme.colors.hover
                    onTapped: sortMenu.visible = !sortMenu.visible
                    Rectangle {
                        anchors.fill: parent
                        radius: height / 2
                        color: "transparent"
                        border.width: 1
                        border.color: KvTheme.colors.border
                    }
                    Row {
                        id: sortRow
                        anchors.centerIn: parent
                        spacing: 8
                        KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.regular(0xE444); size: 16; color: KvTheme.colors.textSecondary }
                        KvText { anchors.verticalCenter: parent.verticalCenter; style: KvType.labelStrong; text: groups.sortLabel }
                        KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.regular(0xE136); size: 14; color: KvTheme.colors.textMuted }
                    }
                }

                // Grid or list (albums only): two joined round options.
                Row {
                    visible: screen.albums
                    spacing: 0
                    Repeater {
                        model: [{ value: false, icon: 0xE464, label: L10n.texts.groupViewGrid },
                                { value: true, icon: 0xE2F0, label: L10n.texts.groupViewList }]
                        Pressable {
                            id: option
                            required property var modelData
                            required property int index
                            readonly property bool on: groups.list === modelData.value
                            objectName: modelData.value ? "viewList" : "viewGrid"
                            width: 40
                            height: 36
                            radius: 999
                            selected: on
                            actionable: !on
                            semanticLabel: modelData.label
                            tooltip: modelData.label
                            hoverColor: KvTheme.colors.hover
                            onTapped: groups.setList(modelData.value)
                            Rectangle {
                                anchors.fill: parent
                                radius: height / 2
                                color: option.on ? KvTheme.colors.accentSoft : "transparent"
                                border.width: 1
                                border.color: option.on ? KvTheme.colors.accentLine : KvTheme.colors.border
                            }
                            KvIcon {
                                anchors.centerIn: parent
                                icon: KvIcons.regular(option.modelData.icon)
                                size: 16
                                color: option.on ? KvTheme.colors.accentText : KvTheme.colors.textSecondary
                            }
                        }
                    }
                }
            }
        }

        // Filter chips (albums, desktop).
        Flickable {
            visible: screen.albums && !screen.phone
            width: parent.width
            height: visible ? 30 : 0
            contentWidth: chipRow.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Row {
                id: chipRow
                spacing: 8
                Repeater {
                    model: groups.chips
                    Pressable {
                        id: chip
                        required property var modelData
                        objectName: "chip:" + modelData.key
                        width: chipLabel.implicitWidth + 28
                        height: 30
                        radius: 999
                        selected: modelData.selected
                        semanticLabel: modelData.label
                        hoverColor: KvTheme.colors.hover
                        onTapped: groups.tapChip(modelData.key)
                        Rectangle {
                            anchors.fill: parent
                            radius: height / 2
                            color: chip.modelData.selected ? KvTheme.colors.playSoft : "transparent"
                            border.width: 1
                            border.color: chip.modelData.selected ? KvTheme.colors.playLine : KvTheme.colors.border
                            Behavior on color { ColorAnimation { duration: 120 } }
                        }
                        KvText {
                            id: chipLabel
                            anchors.centerIn: parent
                            style: KvType.label
                            color: chip.modelData.selected ? KvTheme.colors.playText : KvTheme.colors.textMuted
                            text: chip.modelData.label
                            Behavior on color { ColorAnimation { duration: 120 } }
                        }
                    }
                }
            }
        }
    }

    // ---------------------------------------------------------------------------------- body
    Item {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.topMargin: 16
        anchors.bottom: parent.bottom
        clip: true

        // Only the view of the current state is made.
        Loader {
            anchors.fill: parent
            active: groups.state === "error"
            sourceComponent: LibraryErrorView {
                error: groups.error
                onRetry: groups.retry()
            }
        }
        Loader {
            anchors.fill: parent
            active: groups.state === "loading"
            sourceComponent: SkeletonGrid {
                aspectRatio: 1
                tileWidth: screen.albums ? 168 : 140
                inset: screen.phone ? 16 : 32
            }
        }
        Loader {
            anchors.fill: parent
            active: groups.state === "empty"
            sourceComponent: LibraryEmpty {
                icon: KvIcons.regular(screen.albums ? 0xECAC : 0xE75C)
                title: groups.emptyTitle
                baseMessage: groups.emptyText
                folderKind: "music"
                onAddFolderRequested: (kind) => actions.addFolderAndScan(kind)
            }
        }
        Loader {
            anchors.fill: parent
            active: groups.state === "filtered"
            sourceComponent: LibraryMessage {
                objectName: "filterEmpty"
                icon: KvIcons.regular(0xE266)
                title: L10n.texts.groupFilterEmptyTitle
                text: L10n.texts.groupFilterEmptyText
            }
        }

        GridView {
            id: gridView
            objectName: "groupsGrid"
            anchors.fill: parent
            visible: groups.state === "grid"
            model: visible ? groups : null
            leftMargin: screen.grid.sideMargin
            // Leaves exactly `columns` cells of tile + gap across (the last gap hangs in the margin).
            rightMargin: screen.grid.sideMargin - screen.grid.gap - 0.5
            bottomMargin: screen.grid.bottomMargin
            cellWidth: screen.grid.tile + screen.grid.gap
            cellHeight: screen.grid.cellHeight + screen.grid.rowSpacing
            boundsBehavior: Flickable.StopAtBounds
            reuseItems: true
            delegate: screen.albums ? albumCell : artistCell
            // The first frame makes only the rows on screen; the rows around them follow.
            cacheBuffer: warmed ? 320 : 0
            property bool warmed: false
            Connections {
                target: screen.Window.window
                enabled: !gridView.warmed && gridView.visible
                function onFrameSwapped() { gridView.warmed = true }
            }
        }
        Component {
            id: albumCell
            Item {
                id: cell
                required property int index
                required property string name
                required property string subtitle
                required property string cover
                required property int seed
                required property string playLabel
                width: gridView.cellWidth
                height: gridView.cellHeight
                TintedCoverCard {
                    width: screen.grid.tile
                    cover: cell.cover
                    seed: cell.seed
                    title: cell.name
                    subtitle: cell.subtitle
                    playable: !screen.phone
                    playLabel: cell.playLabel
                    onTapped: groups.open(cell.index)
                    onPlayRequested: groups.play(cell.index)
                }
            }
        }
        Component {
            id: artistCell
            Item {
                id: cell
                required property int index
                required property string name
                required property string subtitle
                required property string cover
                required property int seed
                required property bool playing
                required property string coverUrl
                width: gridView.cellWidth
                height: gridView.cellHeight
                ArtistBlob {
                    size: screen.grid.tile
                    name: cell.name
                    coverUrl: cell.coverUrl
                    seed: cell.seed
                    subtitle: cell.subtitle
                    playing: cell.playing
                    onTapped: groups.open(cell.index)
                }
            }
        }

        ListView {
            id: listView
            objectName: "groupsList"
            anchors.fill: parent
            visible: groups.state === "list"
            model: visible ? groups : null
            bottomMargin: 24
            boundsBehavior: Flickable.StopAtBounds
            reuseItems: true
            delegate: Pressable {
                id: row
                required property int index
                required property string name
                required property string artistText
                required property string yearText
                required property string tracksText
                required property string durationText
                required property string cover
                required property int seed
                required property string label
                x: 32
                width: listView.width - 64
                height: 60
                radius: 10
                pressScale: 1
                semanticLabel: label
                hoverColor: KvTheme.colors.hover
                onTapped: groups.open(index)
                onDoubleTapped: groups.play(index)
                Row {
                    id: cells
                    x: 10
                    width: parent.width - 20
                    height: parent.height
                    spacing: 14
                    readonly property real free: width - 40 - 60 - 90 - 80 - 5 * spacing
                    CoverArt {
                        anchors.verticalCenter: parent.verticalCenter
                        size: 40
                        radius: 8
                        seed: row.seed
                        path: row.cover
                    }
                    KvText {
                        anchors.verticalCenter: parent.verticalCenter
                        width: cells.free * 20 / 34
                        style: KvType.labelStrong
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        text: row.name
                    }
                    KvText {
                        anchors.verticalCenter: parent.verticalCenter
                        width: cells.free * 14 / 34
                        style: KvType.bodySm
                        color: KvTheme.colors.textMuted
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        text: row.artistText
                    }
                    KvText {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 60
                        style: KvType.mono
                        size: 12
                        color: KvTheme.colors.textMuted
                        text: row.yearText
                    }
                    KvText {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 90
                        style: KvType.bodySm
                        color: KvTheme.colors.textMuted
                        elide: Text.ElideRight
                        text: row.tracksText
                    }
                    KvText {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 80
                        horizontalAlignment: Text.AlignRight
                        style: KvType.mono
                        size: 12
                        color: KvTheme.colors.textMuted
                        text: row.durationText
                    }
                }
            }
        }
    }

    // ---------------------------------------------------------------------------------- sort menu
    MouseArea {
        anchors.fill: parent
        visible: sortMenu.visible
        onClicked: sortMenu.visible = false
    }
    Rectangle {
        id: sortMenu
        objectName: "sortMenu"
        visible: false
        z: 100
        width: 230
        x: Math.min(screen.width - width - 16, header.x + header.width - tools.width)
        y: header.y + 46 + 4
        height: sortColumn.implicitHeight + 12
        radius: 12
        color: KvTheme.colors.surfaceRaised
        border.color: KvTheme.colors.popupBorder
        Keys.onEscapePressed: visible = false
        Column {
            id: sortColumn
            x: 6; y: 6
            width: parent.width - 12
            Repeater {
                model: groups.sorts
                Pressable {
                    id: entry
                    required property var modelData
                    objectName: "sort:" + modelData.key
                    width: sortColumn.width
                    height: 34
                    radius: 8
                    selected: modelData.current
                    semanticLabel: modelData.label
                    hoverColor: KvTheme.colors.hover
                    onTapped: { sortMenu.visible = false; groups.setSort(modelData.key) }
                    KvText {
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        style: KvType.body
                        text: entry.modelData.label
                    }
                    KvIcon {
                        visible: entry.modelData.current
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        icon: KvIcons.regular(0xE182)
                        size: 16
                        color: KvTheme.colors.accent
                    }
                }
            }
        }
    }
}
