// The side panel of the track browser: the party seen from three sides behind three tabs, the
// queue (its order, the lock of the next track, "AUTO COMPLETE"), the current suggestions with
// their reasons, and the history with what was left out. The tab starts on the queue each time
// the panel is made; everything else comes from the mixer's state.
import QtQuick
import Kestova.Controls
import Kestova.Design
import Kestova.Dj
import Kestova.L10n

Item {
    id: panel
    objectName: "djSidePanel"
    readonly property var t: L10n.texts
    // The screen's load operation, handed on by the browser.
    signal load(int deck, var track)

    DjSidePanelModel { id: vm }

    // A text of the panel's empty states, centred in what is left below the tab's header.
    component EmptyText: DjText {
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
        djStyle: DjPro.text(12, { c: DjPro.lightGrey })
    }

    // The queue's and the suggestions' rows are dragged with the pointer: their lists scroll by
    // the wheel only.
    component WheelScroll: WheelHandler {
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        onWheel: (event) => {
            const list = target
            const step = event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y / 120 * 84
            const most = Math.max(0, list.contentHeight - list.height)
            list.contentY = Math.max(0, Math.min(most, list.contentY - step))
        }
    }

    // --- tab bar ---
    Row {
        id: tabBar
        width: parent.width
        height: 34
        Repeater {
            model: [vm.queueTab, panel.t.djSideSuggestionsTab, panel.t.djSideHistoryTab]
            Hover {
                id: tab
                required property string modelData
                required property int index
                readonly property bool chosen: vm.tab === index
                objectName: "djSideTab" + index
                width: tabBar.width / 3
                height: 34
                tapAction: () => { vm.tab = tab.index }
                accessibleLabel: modelData
                Accessible.selected: chosen
                Accessible.role: Accessible.PageTab
                Rectangle { anchors.fill: parent; color: tab.chosen ? DjPro.veryDarkGrey : "transparent" }
                DjText {
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width - 8)
                    elide: Text.ElideRight
                    djStyle: DjPro.text(10.5, { weight: 700, c: tab.chosen ? DjPro.white : DjPro.lightGrey })
                    text: tab.modelData
                    Accessible.ignored: true
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: tab.chosen ? 2 : 1
                    color: tab.chosen ? DjPro.nearWhite : DjPro.darkerGrey
                }
            }
        }
    }

    // --- queue ---
    Item {
        id: queueTab
        objectName: "djQueueTab"
        visible: vm.tab === 0
        anchors.fill: parent
        anchors.topMargin: tabBar.height

        DjSegment {
            id: completeSwitch
            x: 10
            y: 10
            width: parent.width - 20
            expand: true
            textSize: 10.5
            labels: [panel.t.djSideKeepQueue, panel.t.djSideAutoComplete]
            selected: vm.complement ? 1 : 0
            changeAction: (i) => vm.setComplement(i === 1)
        }
        EmptyText {
            visible: vm.queueRows.length === 0
            objectName: "djQueueEmpty"
            anchors.fill: parent
            anchors.topMargin: completeSwitch.y + completeSwitch.height
            anchors.margins: 16
            text: panel.t.djSideEmptyQueue
        }
        ListView {
            id: queueList
            anchors.fill: parent
            anchors.topMargin: completeSwitch.y + completeSwitch.height + 8
            clip: true
            interactive: false
            boundsBehavior: Flickable.StopAtBounds
            model: vm.queueRows
            WheelScroll {}
            delegate: Rectangle {
                id: qrow
                required property var modelData
                objectName: "djQueueRow" + modelData.index
                width: ListView.view.width
                height: 38
                color: modelData.first ? DjPro.veryDarkGrey : "transparent"
                TrackDrag { track: qrow.modelData.track }
                DjText {
                    id: qpos
                    x: 10
                    width: 20
                    anchors.verticalCenter: parent.verticalCenter
                    djStyle: DjPro.mono(10, { c: DjPro.midGrey })
                    text: qrow.modelData.position
                }
                Column {
                    anchors.left: qpos.right
                    anchors.leftMargin: 6
                    anchors.right: qbpm.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    DjText {
                        width: parent.width
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        djStyle: DjPro.text(12, { weight: 700, c: DjPro.white })
                        text: qrow.modelData.title
                    }
                    DjText {
                        width: parent.width
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        djStyle: DjPro.text(11, { c: DjPro.lightGrey })
                        text: qrow.modelData.detail
                    }
                }
                DjText {
                    id: qbpm
                    anchors.right: qbuttons.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    djStyle: DjPro.mono(10.5)
                    text: qrow.modelData.bpm
                }
                Row {
                    id: qbuttons
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    DjMiniButton {
                        objectName: qrow.modelData.first ? "djQueueLock" : "djQueueUp" + qrow.modelData.index
                        icon: qrow.modelData.first ? KvIcons.regular(qrow.modelData.locked ? 0xE2FA : 0xE306)
                                                   : KvIcons.regular(0xE08E)
                        color: qrow.modelData.first && qrow.modelData.locked ? DjPro.nearWhite : undefined
                        tooltip: qrow.modelData.first
                                 ? (qrow.modelData.locked ? panel.t.djSideUnlockTip : panel.t.djSideLockTip)
                                 : panel.t.djSideMoveUpTip
                        tapAction: qrow.modelData.first ? () => vm.toggleLock()
                                   : qrow.modelData.canMoveUp ? () => vm.moveUp(qrow.modelData.index) : null
                    }
                    DjMiniButton {
                        objectName: "djQueueRemove" + qrow.modelData.index
                        icon: KvIcons.regular(0xE4F6)  // x
                        tooltip: panel.t.djSideRemoveTip
                        tapAction: () => vm.remove(qrow.modelData.index)
                    }
                }
            }
        }
        // Every dragged track can be dropped here; it joins the end of the queue.
        DropArea {
            id: queueDrop
            anchors.fill: parent
            keys: ["kestova/dj-track"]
            onDropped: (drop) => {
                const track = drop.source ? drop.source.track : null
                if (track && track.id !== undefined) vm.enqueue(track.id)
                drop.accept()
            }
        }
        Rectangle {
            anchors.fill: parent
            visible: queueDrop.containsDrag
            color: "transparent"
            border.width: 2
            border.color: DjPro.lightGrey
        }
    }

    // --- suggestions ---
    Item {
        objectName: "djSuggestionsTab"
        visible: vm.tab === 1
        anchors.fill: parent
        anchors.topMargin: tabBar.height
        DjText {
            id: reference
            objectName: "djSuggestionsHeader"
            x: 10
            width: parent.width - 20
            height: 28
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            djStyle: DjPro.mono(10, { c: DjPro.lightGrey })
            text: vm.header
        }
        EmptyText {
            visible: vm.suggestionRows.length === 0
            anchors.fill: parent
            anchors.topMargin: reference.height
            anchors.margins: 16
            text: panel.t.djSideNoSuggestions
        }
        ListView {
            anchors.fill: parent
            anchors.topMargin: reference.height
            clip: true
            interactive: false
            boundsBehavior: Flickable.StopAtBounds
            model: vm.suggestionRows
            WheelScroll {}
            delegate: Item {
                id: srow
                required property var modelData
                required property int index
                objectName: "djSuggestionRow" + index
                width: ListView.view.width
                height: 44
                TrackDrag { track: srow.modelData.track }
                DjText {
                    id: sbpm
                    x: 10
                    width: 44
                    anchors.verticalCenter: parent.verticalCenter
                    djStyle: DjPro.mono(11, { bold: true })
                    text: srow.modelData.bpm
                }
                Column {
                    anchors.left: sbpm.right
                    anchors.right: addButton.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    DjText {
                        width: parent.width
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        djStyle: DjPro.text(12, { weight: 700, c: DjPro.white })
                        text: srow.modelData.title
                    }
                    DjText {
                        width: parent.width
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        djStyle: DjPro.text(11, { c: DjPro.lightGrey })
                        text: srow.modelData.reasons
                    }
                }
                DjMiniButton {
                    id: addButton
                    objectName: "djSuggestionAdd" + srow.index
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: "+"
                    tooltip: panel.t.djSideAddTip
                    tapAction: () => vm.enqueue(srow.modelData.id)
                }
            }
        }
    }

    // --- history ---
    Item {
        objectName: "djHistoryTab"
        visible: vm.tab === 2
        anchors.fill: parent
        anchors.topMargin: tabBar.height
        EmptyText {
            visible: vm.historyRows.length === 0
            anchors.top: parent.top
            anchors.bottom: note.top
            width: parent.width
            anchors.margins: 16
            text: panel.t.djSideEmptyHistory
        }
        ListView {
            anchors.top: parent.top
            anchors.bottom: note.top
            width: parent.width
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: vm.historyRows
            delegate: Item {
                id: hrow
                required property var modelData
                width: ListView.view.width
                height: 38
                Accessible.role: Accessible.StaticText
                Accessible.name: modelData.label
                DjText {
                    id: htime
                    x: 10
                    width: 42
                    anchors.verticalCenter: parent.verticalCenter
                    djStyle: DjPro.mono(10, { c: DjPro.midGrey })
                    text: hrow.modelData.time
                    Accessible.ignored: true
                }
                Column {
                    anchors.left: htime.right
                    anchors.right: hstatus.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    DjText {
                        width: parent.width
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        djStyle: DjPro.text(12, { weight: 700, c: DjPro.white })
                        text: hrow.modelData.title
                        Accessible.ignored: true
                    }
                    DjText {
                        width: parent.width
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        djStyle: DjPro.text(11, { c: DjPro.lightGrey })
                        text: hrow.modelData.detail
                        Accessible.ignored: true
                    }
                }
                DjText {
                    id: hstatus
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    djStyle: DjPro.text(10.5, { weight: 700, c: hrow.modelData.tone === "playing" ? DjPro.nearWhite
                                                              : hrow.modelData.tone === "played" ? DjPro.lightGrey
                                                              : hrow.modelData.tone === "error" ? "#F07070"
                                                              : DjPro.dimGrey })
                    text: hrow.modelData.status
                    Accessible.ignored: true
                }
            }
        }
        DjText {
            id: note
            objectName: "djExclusionNote"
            anchors.bottom: resetButton.top
            anchors.bottomMargin: vm.exclusionNote !== "" ? 8 : 0
            x: 10
            width: parent.width - 20
            height: vm.exclusionNote !== "" ? implicitHeight : 0
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            djStyle: DjPro.text(11, { c: DjPro.midGrey })
            text: vm.exclusionNote
        }
        DjFlatButton {
            id: resetButton
            objectName: "djResetHistory"
            x: 10
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 10
            width: parent.width - 20
            height: 26
            textSize: 10.5
            label: panel.t.djSideReset
            tapAction: vm.canReset ? () => vm.resetHistory() : null
        }
    }
}
