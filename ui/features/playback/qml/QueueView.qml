// The queue panel: what plays now, what comes next in play order (reordered by dragging the
// handle or with Alt+Up / Alt+Down, removed, played by a double tap), suggestions of similar
// tracks, and "save as playlist" for the whole play order. It holds no state: QueueViewModel
// reads the queue and sends every action to the queue controller.
import QtQuick
import Kestova.Design
import Kestova.L10n
import Kestova.Controls
import Kestova.Views
import Kestova.Covers
import Kestova.Playback

Item {
    id: view
    // The colour set it draws with: the theme's, or the dark player's fixed dark set.
    property var colors: KvTheme.colors
    property real rowHeight: 50
    property real padding: 16
    property real bottomPadding: padding
    readonly property alias queue: queue
    readonly property var t: L10n.texts

    QueueViewModel { id: queue }

    // The playlists' add-to dialog (showAddToPlaylistDialog) over the window, when the program has it.
    function save() {
        if (!queue.canSave) return
        try {
            const flow = Qt.createComponent("qrc:/Kestova/Playlists/AddToPlaylistFlow.qml")
            const host = view.Window.window ? view.Window.window.contentItem : view
            if (flow.status === Component.Ready) flow.createObject(host, { ids: queue.saveIds, host: host }).start()
            else console.warn("queue view: no playlist dialog in this program")
        } catch (e) {
            console.warn("queue view: saving as a playlist failed:", e)
        }
    }

    component Label: Item {
        id: label
        property string text
        default property alias trailing: slot.data
        width: parent ? parent.width : 0
        height: 30
        KvText {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            style: KvType.overline
            color: view.colors.textMuted
            text: label.text.toUpperCase()
        }
        Item {
            id: slot
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: childrenRect.width
            height: childrenRect.height
        }
    }

    component Titles: Column {
        id: titles
        property var entry: ({})
        property bool current: false
        spacing: 1
        KvText {
            width: parent.width
            style: KvType.labelStrong
            elide: Text.ElideRight
            maximumLineCount: 1
            color: titles.current ? view.colors.play : view.colors.text
            text: titles.entry.title || ""
        }
        KvText {
            visible: (titles.entry.artist || "").length > 0
            width: parent.width
            style: KvType.caption
            elide: Text.ElideRight
            maximumLineCount: 1
            color: view.colors.textSecondary
            text: titles.entry.artist || ""
        }
    }

    component Clock: KvText {
        style: KvType.mono
        size: 12
        color: view.colors.textMuted
    }

    component Pill: Pressable {
        id: pill
        property string text
        property int icon: 0
        height: 26
        width: pillRow.width + 20
        radius: 999
        hoverColor: view.colors.hover
        semanticLabel: text
        Rectangle { anchors.fill: parent; radius: 999; color: "transparent"; border.width: 1; border.color: view.colors.border }
        Row {
            id: pillRow
            anchors.centerIn: parent
            spacing: 6
            KvIcon { visible: pill.icon !== 0; icon: pill.icon; size: 14; color: view.colors.text; anchors.verticalCenter: parent.verticalCenter }
            KvText { color: view.colors.text; style: KvType.captionStrong; text: pill.text; anchors.verticalCenter: parent.verticalCenter }
        }
    }

    // ---- the scrolling area
    Flickable {
        id: scroller
        objectName: "queueScroller"
        x: view.padding
        y: view.padding
        width: view.width - 2 * view.padding
        height: view.height - view.padding - saveButton.height - 12 - view.bottomPadding
        contentHeight: content.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // It scrolls even when its content is short.
        flickableDirection: Flickable.VerticalFlick

        Column {
            id: content
            width: scroller.width
            spacing: 6

            Label { visible: queue.hasCurrent; text: view.t.queueNow }
            Rectangle {
                objectName: "queueNowRow"
                visible: queue.hasCurrent
                width: parent.width
                height: view.rowHeight + 4
                radius: 12
                color: view.colors.currentRow
                CoverArt {
                    colors: view.colors
                    id: nowCover
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    size: 36
                    radius: 8
                    seed: queue.now.seed || 0
                    path: queue.now.cover || ""
                    LivePlayingBars { anchors.centerIn: parent; size: 16; color: view.colors.play }
                }
                Titles {
                    x: nowCover.x + nowCover.width + 12
                    width: parent.width - x - nowClock.width - 20
                    anchors.verticalCenter: parent.verticalCenter
                    entry: queue.now
                    current: true
                }
                Clock {
                    id: nowClock
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: queue.now.duration || ""
                }
            }

            Label {
                text: view.t.queueUpNext
                Pill {
                    objectName: "queueClear"
                    visible: queue.upcomingCount > 0
                    text: view.t.queueClear
                    semanticLabel: view.t.queueClear
                    onTapped: queue.clearUpcoming()
                }
            }

            KvText {
                objectName: "queueNothingNext"
                visible: queue.upcomingCount === 0
                style: KvType.bodySm
                color: view.colors.textMuted
                text: view.t.queueNothingNext
            }

            ListView {
                id: list
                objectName: "queueUpcoming"
                visible: queue.upcomingCount > 0
                width: parent.width
                height: count * view.rowHeight
                interactive: false
                model: queue.upcoming
                // A dragged row moves over the others; the queue changes when the drag ends.

                delegate: Item {
                    id: slotItem
                    required property int index
                    required property var modelData
                    width: list.width
                    height: view.rowHeight
                    z: row.dragged ? 10 : 0

                    Pressable {
                        id: row
                        objectName: "queueRow" + slotItem.index
                        property bool dragged: handleArea.drag.active
                        width: parent.width
                        height: view.rowHeight
                        radius: 12
                        pressScale: 1
                        hoverColor: view.colors.hover
                        semanticLabel: slotItem.modelData.title
                        cursorShape: Qt.ArrowCursor
                        // A single tap, Enter and Space do nothing; a double tap plays.
                        onDoubleTapped: queue.playUpcoming(slotItem.index)
                        Keys.priority: Keys.BeforeItem
                        Keys.onPressed: (event) => {
                            if ((event.modifiers & Qt.AltModifier) && (event.key === Qt.Key_Up || event.key === Qt.Key_Down)) {
                                queue.moveUpcomingBy(slotItem.index, event.key === Qt.Key_Up ? -1 : 1)
                                event.accepted = true
                            }
                        }

                        Rectangle {
                            objectName: "queueLift"
                            anchors.fill: parent
                            visible: row.dragged
                            radius: 12
                            color: view.colors.surfaceRaised
                            border.width: 1
                            border.color: KvTheme.accent
                        }
                        CoverShadow {
                            visible: row.dragged
                            z: -1
                            x: -blurRadius * 2
                            y: -blurRadius * 2
                            width: row.width + blurRadius * 4
                            height: row.height + blurRadius * 4 + offsetY
                            radius: 12
                        }

                        Item {
                            id: handle
                            objectName: "queueHandle"
                            width: 28
                            height: parent.height
                            KvIcon { anchors.centerIn: parent; icon: 0xEAE2; size: 16; color: view.colors.textFaint }
                            MouseArea {
                                id: handleArea
                                anchors.fill: parent
                                cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
                                drag.target: row
                                drag.axis: Drag.YAxis
                                drag.threshold: 0
                                drag.minimumY: -slotItem.y
                                drag.maximumY: list.height - slotItem.y - view.rowHeight
                                onReleased: {
                                    try {
                                        const to = Math.max(0, Math.min(list.count - 1,
                                                   Math.round((slotItem.y + row.y) / view.rowHeight)))
                                        row.y = 0
                                        if (to !== slotItem.index) queue.moveUpcoming(slotItem.index, to)
                                    } catch (e) {
                                        console.warn("queue view: moving the row failed:", e)
                                    }
                                }
                            }
                        }
                        CoverArt {
                            colors: view.colors
                            id: cover
                            x: handle.width
                            anchors.verticalCenter: parent.verticalCenter
                            size: 36
                            radius: 8
                            seed: slotItem.modelData.seed
                            path: slotItem.modelData.cover
                        }
                        Titles {
                            x: cover.x + cover.width + 12
                            width: parent.width - x - 52
                            anchors.verticalCenter: parent.verticalCenter
                            entry: slotItem.modelData
                        }
                        Clock {
                            visible: !row.hovered && !handleArea.pressed
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: slotItem.modelData.duration
                        }
                        IconButton {
                            iconColor: view.colors.textMuted
                            objectName: "queueRemove"
                            visible: row.hovered || removeHover.hovered
                            anchors.right: parent.right
                            anchors.rightMargin: 6
                            anchors.verticalCenter: parent.verticalCenter
                            icon: 0xE4F6
                            iconSize: 16
                            label: view.t.queueRemove
                            onTapped: queue.removeUpcoming(slotItem.index)
                            HoverHandler { id: removeHover }
                        }
                    }
                }
            }

            // ---- suggestions of similar tracks
            Rectangle {
                id: card
                objectName: "queueSuggestions"
                readonly property int count: queue.suggestions.length
                visible: count > 0
                width: parent.width
                height: visible ? cardColumn.height + 24 : 0
                radius: 14
                color: Qt.rgba(view.colors.play.r, view.colors.play.g, view.colors.play.b, 0.10)
                border.width: 1
                border.color: Qt.rgba(view.colors.play.r, view.colors.play.g, view.colors.play.b, 0.25)

                Column {
                    id: cardColumn
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 2
                    Item {
                        width: parent.width
                        height: 30
                        KvIcon { id: spark; icon: 0xE6A2; size: 18; color: view.colors.play; anchors.verticalCenter: parent.verticalCenter }
                        KvText {
                            color: view.colors.text
                            anchors.left: spark.right
                            anchors.leftMargin: 8
                            anchors.right: addAll.left
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            style: KvType.labelStrong
                            elide: Text.ElideRight
                            text: view.t.queueSimilarTitle
                        }
                        Pill {
                            id: addAll
                            objectName: "queueAddAll"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: view.t.queueAddAll + card.count
                            onTapped: queue.addAllSuggestions(view.t.artistUnknown)
                        }
                    }
                    Repeater {
                        model: queue.suggestions
                        Item {
                            required property int index
                            required property var modelData
                            width: cardColumn.width
                            height: 40
                            KvText {
                                x: 26
                                width: parent.width - x - 42
                                anchors.verticalCenter: parent.verticalCenter
                                style: KvType.bodySm
                                color: view.colors.textSecondary
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                text: modelData.line
                            }
                            DiscButton {
                                objectName: "queueAddOne" + index
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                diameter: 34
                                iconSize: 16
                                icon: 0xE3D4
                                fill: view.colors.surfaceRaised
                                iconColor: view.colors.text
                                label: view.t.queueAddOne
                                semanticLabel: view.t.queueAddOne + " · " + modelData.title
                                onTapped: queue.addSuggestion(index, view.t.artistUnknown)
                            }
                        }
                    }
                }
            }
        }
    }

    // ---- save as playlist
    Pressable {
        id: saveButton
        objectName: "queueSave"
        x: view.padding
        width: view.width - 2 * view.padding
        y: view.height - view.bottomPadding - height
        height: 34
        radius: 999
        actionable: queue.canSave
        opacity: queue.canSave ? 1 : 0.5
        hoverColor: view.colors.hover
        semanticLabel: view.t.queueSaveAsPlaylist
        onTapped: view.save()
        Rectangle { anchors.fill: parent; radius: 999; color: "transparent"; border.width: 1; border.color: view.colors.borderStrong }
        Row {
            anchors.centerIn: parent
            spacing: 8
            KvIcon { icon: 0xE6AA; size: 16; color: view.colors.text; anchors.verticalCenter: parent.verticalCenter }
            KvText { color: view.colors.text; style: KvType.labelStrong; text: view.t.queueSaveAsPlaylist; anchors.verticalCenter: parent.verticalCenter }
        }
    }
}
