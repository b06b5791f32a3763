// "/listen/online?q=": search the video site and play, watch or obtain the results; without a
// query the discover page (new releases, a grid based on the latest search, the recent searches).
// OnlineScreenModel decides; this file only lays it out.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Covers
import Kestova.L10n
import Kestova.Views
import Kestova.Library
import Kestova.Online

Item {
    id: screen
    objectName: "onlineScreen"
    property var params: ({})
    property var fixed: ({})
    property string location

    readonly property var t: L10n.texts
    readonly property real side: vm.phone ? 16 : 32

    OnlineScreenModel {
        id: vm
        query: screen.params && screen.params.q !== undefined ? String(screen.params.q) : ""
        onQueryChanged: if (field.text.trim() !== query.trim()) field.text = query
    }

    // The header: the title and the search field (desktop), or a back button and the field.
    Item {
        id: header
        x: screen.side
        y: vm.phone ? 8 : 24
        width: screen.width - 2 * screen.side
        height: vm.phone ? 48 : title.height + 14 + field.height

        KvText {
            id: title
            visible: !vm.phone
            style: KvType.display
            text: screen.t.onlineTitle
        }
        IconButton {
            id: backButton
            visible: vm.phone
            anchors.verticalCenter: field.verticalCenter
            icon: KvIcons.regular(0xE058)
            label: screen.t.onlineBack
            onTapped: vm.back()
        }
        Rectangle {
            id: field
            objectName: "onlineField"
            property alias text: input.text
            x: vm.phone ? backButton.width + 8 : 0
            y: vm.phone ? 4 : title.height + 14
            width: vm.phone ? parent.width - x : Math.min(640, parent.width)
            height: 44
            radius: height / 2
            color: KvTheme.colors.surface
            border.width: input.activeFocus ? 2 : 1
            border.color: input.activeFocus ? KvTheme.colors.play : KvTheme.colors.border
            KvIcon {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                icon: KvIcons.regular(0xE30C)
                size: 18
                color: KvTheme.colors.textMuted
            }
            TextInput {
                id: input
                objectName: "onlineInput"
                anchors.fill: parent
                anchors.leftMargin: 44
                anchors.rightMargin: 16
                verticalAlignment: TextInput.AlignVCenter
                clip: true
                selectByMouse: true
                color: KvTheme.colors.text
                selectionColor: KvTheme.colors.playSoft
                font.family: KvType.body.font.family
                font.pixelSize: 15
                inputMethodHints: Qt.ImhNoPredictiveText
                EnterKey.type: Qt.EnterKeySearch
                text: vm.query
                onTextEdited: vm.type(text)
                onAccepted: vm.submit(text)
                Component.onCompleted: if (vm.query.trim().length === 0) forceActiveFocus()
            }
            KvText {
                x: 44
                anchors.verticalCenter: parent.verticalCenter
                visible: input.text.length === 0
                style: KvType.body
                color: KvTheme.colors.textFaint
                text: screen.t.onlineHint
            }
        }
    }

    Item {
        id: body
        anchors.fill: parent
        anchors.topMargin: header.y + header.height + 16

        SkeletonList {
            visible: vm.phase === "starting" || vm.phase === "loading"
            width: parent.width
            count: 8
            rowHeight: 44
            inset: screen.side
        }
        OnlineProblemView {
            objectName: "onlineProblem"
            anchors.fill: parent
            visible: vm.phase === "noTools" || vm.phase === "problem"
            problem: vm.problem
            onAct: (action) => vm.act(action)
        }
        LibraryMessage {
            objectName: "onlineNone"
            anchors.fill: parent
            visible: vm.phase === "empty"
            icon: KvIcons.regular(0xE30C)
            title: vm.problem.title || ""
            text: ""
        }

        ListView {
            id: results
            objectName: "onlineResults"
            anchors.fill: parent
            visible: vm.phase === "results"
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: vm.phase === "results" ? vm.tiles : []
            delegate: OnlineTile {
                required property var modelData
                required property int index
                x: screen.side
                width: results.width - 2 * screen.side
                track: modelData
                objectName: "tile_" + index
                onPlay: vm.play(index)
                onClip: vm.playClip(index)
                onObtain: vm.obtain(index)
            }
            footer: Item {
                width: results.width
                height: vm.loadingMore || vm.moreShown ? 56 : 24
                Rectangle {
                    visible: vm.loadingMore
                    anchors.centerIn: parent
                    width: 20; height: 20; radius: 10
                    color: "transparent"
                    border.width: 2
                    border.color: KvTheme.colors.textSecondary
                    Rectangle { width: 6; height: 6; radius: 3; color: KvTheme.colors.textSecondary; x: 7; y: -2 }
                    RotationAnimation on rotation { running: vm.loadingMore; from: 0; to: 360; duration: 900; loops: Animation.Infinite }
                }
                OnlineTextButton {
                    objectName: "onlineMore"
                    visible: vm.moreShown
                    anchors.centerIn: parent
                    label: screen.t.onlineMore
                    strong: true
                    onTapped: vm.more()
                }
            }
        }

        Flickable {
            id: discover
            objectName: "onlineDiscover"
            anchors.fill: parent
            visible: vm.phase === "discover"
            contentHeight: page.implicitHeight + 32
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Column {
                id: page
                x: screen.side
                width: discover.width - 2 * screen.side
                spacing: 24

                Repeater {
                    model: vm.phase === "discover" ? vm.sections : []
                    Column {
                        id: grid
                        required property var modelData
                        required property int index
                        readonly property var layout: vm.gridLayout(page.width)
                        width: page.width
                        spacing: 12
                        Item {
                            width: parent.width
                            height: 32
                            KvText {
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - seeAll.width - 12
                                style: KvType.title
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                text: grid.modelData.title
                            }
                            OnlineTextButton {
                                id: seeAll
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                label: screen.t.onlineSeeAll
                                semanticLabel: grid.modelData.seeAll
                                onTapped: vm.pick(grid.modelData.query)
                            }
                        }
                        Flow {
                            width: parent.width
                            spacing: 14
                            Repeater {
                                model: grid.modelData.loading ? grid.layout.cards : 0
                                SkeletonBox {
                                    width: grid.layout.cardWidth
                                    height: grid.layout.cardWidth * 9 / 16 + 44
                                    radius: 8
                                }
                            }
                            Repeater {
                                model: grid.modelData.loading ? [] : grid.modelData.cards.slice(0, grid.layout.cards)
                                OnlineCard {
                                    required property var modelData
                                    required property int index
                                    width: grid.layout.cardWidth
                                    track: modelData
                                    onPlay: vm.playCard(grid.index, index)
                                }
                            }
                        }
                    }
                }

                Column {
                    visible: vm.recent.length > 0
                    width: page.width
                    spacing: 2
                    Item {
                        width: parent.width
                        height: 36
                        KvText {
                            anchors.verticalCenter: parent.verticalCenter
                            style: KvType.title
                            text: screen.t.onlineRecent
                        }
                        OnlineTextButton {
                            objectName: "onlineClearRecent"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            label: screen.t.onlineClear
                            onTapped: vm.clearRecent()
                        }
                    }
                    Repeater {
                        model: vm.recent
                        Pressable {
                            id: row
                            required property string modelData
                            width: page.width
                            height: 44
                            radius: 10
                            hoverColor: KvTheme.colors.hover
                            semanticLabel: modelData
                            onTapped: vm.pick(modelData)
                            KvIcon {
                                x: 10
                                anchors.verticalCenter: parent.verticalCenter
                                icon: KvIcons.regular(0xE1A0)
                                size: 18
                                color: KvTheme.colors.textMuted
                            }
                            KvText {
                                x: 40
                                width: parent.width - x - 48
                                anchors.verticalCenter: parent.verticalCenter
                                style: KvType.body
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                text: row.modelData
                            }
                            IconButton {
                                anchors.right: parent.right
                                anchors.rightMargin: 4
                                anchors.verticalCenter: parent.verticalCenter
                                icon: KvIcons.regular(0xE4F6)
                                label: screen.t.fill("onlineRemove", { query: row.modelData })
                                onTapped: vm.removeRecent(row.modelData)
                            }
                        }
                    }
                }
            }
        }
    }
}
