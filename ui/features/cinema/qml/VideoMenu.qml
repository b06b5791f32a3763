// The video menu: a small pop-up at the pointer, in the window's overlay, offering to play the
// video, mark it watched or not, edit its tags and show its file (a missing file: only the mark).
// openAt(screen position, {cinema, seen}, play function) opens it; `editTags` asks the screen's tag
// editor to open with the item and the cover frame in seconds; tagsEdited(result) takes its answer.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views
import Kestova.Cinema

Item {
    id: menu
    property var entry: null
    property var playAction: null
    readonly property bool open: popup.open
    signal editTags(var item, real frameAt)

    function openAt(screenPoint, entry, play) {
        if (!entry || !entry.cinema) return
        menu.entry = entry
        menu.playAction = play
        const p = menu.mapFromGlobal(screenPoint.x, screenPoint.y)
        pointer.x = p.x
        pointer.y = p.y
        entries.model = vm.entries(entry.cinema, entry.seen)
        popup.open = true
    }
    function tagsEdited(result) { vm.tagsEdited(result) }

    VideoMenuModel {
        id: vm
        onEditTagsRequested: (item, frameAt) => menu.editTags(item, frameAt)
    }

    Item { id: pointer; width: 1; height: 1 }

    OverlayPopup {
        id: popup
        objectName: "videoMenu"
        anchorItem: pointer
        gap: 0
        popupWidth: 230
        framed: false
        onDismissed: open = false

        Rectangle {
            width: popup.popupWidth
            height: list.height + 12
            radius: 14
            color: KvTheme.colors.surfaceRaised
            border.width: 1
            border.color: KvTheme.colors.borderStrong
            Column {
                id: list
                x: 6
                y: 6
                width: parent.width - 12
                Repeater {
                    id: entries
                    model: []
                    Item {
                        id: slot
                        required property var modelData
                        width: list.width
                        height: modelData.divider ? 9 : 34
                        Rectangle {
                            visible: slot.modelData.divider
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width
                            height: 1
                            color: KvTheme.colors.divider
                        }
                        Pressable {
                            visible: !slot.modelData.divider
                            objectName: "videoMenuEntry" + slot.modelData.value
                            anchors.fill: parent
                            radius: 8
                            hoverColor: KvTheme.colors.hover
                            semanticLabel: slot.modelData.label
                            onTapped: {
                                const value = slot.modelData.value
                                const entry = menu.entry
                                const play = menu.playAction
                                popup.open = false
                                if (value === 0) {
                                    if (play) play()
                                } else {
                                    vm.choose(value, entry.cinema, entry.seen)
                                }
                            }
                            KvIcon {
                                x: 10
                                anchors.verticalCenter: parent.verticalCenter
                                size: 18
                                color: KvTheme.colors.textSecondary
                                icon: slot.modelData.value === 0 ? KvIcons.fill(0xE3D0)
                                    : slot.modelData.value === 1 ? KvIcons.regular(menu.entry && menu.entry.seen ? 0xE224 : 0xE220)
                                    : slot.modelData.value === 2 ? KvIcons.regular(0xE3B4)
                                    : KvIcons.regular(0xE256)
                            }
                            KvText {
                                x: 38
                                width: parent.width - 46
                                anchors.verticalCenter: parent.verticalCenter
                                style: KvType.label
                                elide: Text.ElideRight
                                text: slot.modelData.label
                            }
                        }
                    }
                }
            }
        }
    }
}
