// "/listen/cinema/personal": the library's short videos (clips, phone videos) with the date they
// were added and their length; a tap plays the list from that video.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Library
import Kestova.Cinema

Item {
    id: screen
    objectName: "personalVideosScreen"
    property var params: ({})
    property var fixed: ({})
    property string location
    readonly property var t: L10n.texts
    readonly property bool phone: vm.phone
    readonly property real side: vm.side

    PersonalVideosModel { id: vm; host: screen; width: screen.width }
    TrackActions { id: actions; host: screen }

    Column {
        id: head
        x: screen.side
        y: screen.phone ? 16 : 24
        width: screen.width - 2 * screen.side
        spacing: 2
        KvText { style: screen.phone ? KvType.title : KvType.display; size: screen.phone ? 20 : style.size; text: screen.t.navPersonalVideos }
        KvText {
            objectName: "personalCount"
            visible: text !== ""
            style: KvType.bodySm
            color: KvTheme.colors.textMuted
            text: vm.countLine
        }
    }

    Item {
        anchors.fill: parent
        anchors.topMargin: head.y + head.height + 16

        // Made only in their phase: a screen that shows its content creates none of them.
        Loader {
            anchors.fill: parent
            active: vm.phase === "error"
            sourceComponent: LibraryErrorView { error: vm.error; onRetry: vm.retry() }
        }
        Loader {
            width: parent.width
            active: vm.phase === "loading"
            sourceComponent: SkeletonGrid { aspectRatio: 16 / 9; tileWidth: 240; inset: screen.side }
        }
        Loader {
            anchors.fill: parent
            active: vm.phase === "empty"
            sourceComponent: LibraryEmpty {
                objectName: "personalEmpty"
                icon: KvIcons.regular(0xE740)
                title: screen.t.cinPersonalEmptyTitle
                baseMessage: screen.t.cinPersonalEmptyText
                folderKind: "video"
                onAddFolderRequested: (kind) => actions.addFolderAndScan(kind)
            }
        }
        ListView {
            id: list
            objectName: "personalList"
            anchors.fill: parent
            visible: vm.phase === "content"
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            reuseItems: true
            model: vm.rowModel
            delegate: Item {
                id: row
                required property var rowData
                width: list.width
                height: rowData.height
                Row {
                    id: slots
                    readonly property var tiles: row.rowData.type === "grid" ? row.rowData.tiles : []
                    x: screen.side
                    spacing: row.rowData.gap || 0
                    Repeater {
                        model: slots.tiles.length
                        CinemaTile {
                            required property int index
                            modelData: slots.tiles[index]
                            width: row.rowData.tile
                            landscape: true
                            onActivated: (kind, index) => vm.activate(index)
                            onMenu: (kind, index, point) => {
                                const entry = vm.menuItem(index)
                                videoMenu.openAt(point, entry, function() { vm.activate(index) })
                            }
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
