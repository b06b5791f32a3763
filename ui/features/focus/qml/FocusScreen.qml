// "/listen/focus" and "/listen/focus/books": the focus catalogue by kind, the items in progress
// and the programmes; on wide windows a programme's items stand in a side panel.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Covers
import Kestova.Library
import Kestova.Focus

Item {
    id: screen
    objectName: "focusScreen"
    property var params: ({})
    property var fixed: ({})
    property string location
    readonly property var t: L10n.texts
    readonly property bool narrow: vm.compact
    readonly property real side: narrow ? 16 : 32

    FocusScreenModel {
        id: vm
        host: screen
        width: screen.width
        initialFilter: screen.fixed.filter || "all"
    }
    TrackActions { id: actions; host: screen }

    Item {
        id: head
        x: screen.side
        y: screen.narrow ? 16 : 24
        width: screen.width - 2 * screen.side
        height: screen.narrow ? narrowHead.height : wideHead.height
        Column {
            id: narrowHead
            visible: screen.narrow
            width: parent.width
            spacing: 10
            Item {
                width: parent.width
                height: Math.max(narrowTitle.implicitHeight, searchButton.height)
                KvText { id: narrowTitle; anchors.verticalCenter: parent.verticalCenter; style: KvType.display; text: vm.title }
                IconButton {
                    id: searchButton
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    icon: KvIcons.regular(0xE30C)
                    label: screen.t.searchHint
                    onTapped: vm.push("/listen/search")
                }
            }
            ChoiceChips {
                objectName: "focusChips"
                x: -screen.side
                width: screen.width
                options: vm.filterOptions
                selected: vm.filter
                onChanged: (value) => vm.filter = value
            }
        }
        Item {
            id: wideHead
            visible: !screen.narrow
            width: parent.width
            height: Math.max(titles.implicitHeight, segment.height)
            Column {
                id: titles
                width: parent.width - segment.width - 16
                spacing: 2
                KvText { objectName: "focusTitle"; style: KvType.display; text: vm.title }
                KvText {
                    objectName: "focusSummary"
                    visible: text !== ""
                    width: parent.width
                    style: KvType.bodySm
                    color: KvTheme.colors.textMuted
                    elide: Text.ElideRight
                    text: vm.summary
                }
            }
            PillSegment {
                id: segment
                objectName: "focusFilter"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                options: vm.filterOptions
                selected: vm.filter
                onChanged: (value) => vm.filter = value
            }
        }
    }

    Item {
        id: body
        anchors.fill: parent
        anchors.topMargin: head.y + head.height + (screen.narrow ? 8 : 20)

        Loader {
            anchors.fill: parent
            active: vm.phase === "error"
            sourceComponent: LibraryErrorView { error: vm.error; onRetry: vm.retry() }
        }
        Loader {
            width: parent.width
            active: vm.phase === "loading"
            sourceComponent: SkeletonList { count: 8; rowHeight: 64; inset: screen.side }
        }
        Loader {
            anchors.fill: parent
            active: vm.phase === "empty"
            sourceComponent: LibraryEmpty {
                objectName: "focusEmpty"
                icon: KvIcons.regular(0xE2A6)
                title: screen.t.fcEmptyTitle
                baseMessage: screen.t.fcEmptyText
                folderKind: "focus"
                onAddFolderRequested: (kind) => actions.addFolderAndScan(kind)
            }
        }
        Flickable {
            id: scroller
            objectName: "focusList"
            anchors.fill: parent
            visible: vm.phase === "content"
            contentHeight: Math.max(lists.height, panelColumn.height) + (screen.narrow ? 24 : 28)
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            readonly property real inner: width - 2 * screen.side
            Column {
                id: lists
                x: screen.side
                width: screen.narrow ? scroller.inner : (scroller.inner - 24) * 13 / 23
                spacing: 12
                SectionHeader { visible: vm.inProgress.length > 0; width: parent.width; height: 24; title: screen.t.fcInProgress }
                Repeater {
                    model: vm.inProgress
                    Pressable {
                        id: card
                        required property var modelData
                        required property int index
                        objectName: "focusResume_" + index
                        width: lists.width
                        height: 96
                        radius: 16
                        hoverColor: KvTheme.colors.hover
                        semanticLabel: modelData.title
                        onTapped: vm.resume(index)
                        Rectangle { anchors.fill: parent; radius: 16; color: KvTheme.colors.surface; border.width: 1; border.color: KvTheme.colors.border }
                        CoverArt { x: 12; anchors.verticalCenter: parent.verticalCenter; size: 72; radius: 12; seed: card.modelData.seed; path: card.modelData.cover }
                        Column {
                            x: 96
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - x - 64
                            spacing: 4
                            KvText { width: parent.width; style: KvType.caption; color: KvTheme.colors.textMuted; elide: Text.ElideRight; maximumLineCount: 1; text: card.modelData.caption }
                            KvText { width: parent.width; style: KvType.labelStrong; elide: Text.ElideRight; maximumLineCount: 1; text: card.modelData.title }
                            Row {
                                width: parent.width
                                spacing: 10
                                Rectangle {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width * 2 / 5
                                    height: 4
                                    radius: 2
                                    color: KvTheme.colors.border
                                    Rectangle { width: parent.width * card.modelData.progress; height: 4; radius: 2; color: KvTheme.colors.play }
                                }
                                KvText {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width * 3 / 5 - 10
                                    style: KvType.caption
                                    color: KvTheme.colors.textMuted
                                    elide: Text.ElideRight
                                    text: card.modelData.left
                                }
                            }
                        }
                        PictureplayButton { anchors.right: parent.right; anchors.rightMargin: 14; anchors.verticalCenter: parent.verticalCenter; size: 40 }
                    }
                }
                SectionHeader { width: parent.width; height: 24; title: screen.t.fcLibrary }
                KvText {
                    objectName: "focusNothing"
                    visible: vm.programs.length === 0
                    width: parent.width
                    color: KvTheme.colors.textMuted
                    text: screen.t.fcNothingHere
                }
                Column {
                    width: parent.width
                    Repeater {
                        model: vm.programs
                        Pressable {
                            id: prow
                            required property var modelData
                            required property int index
                            objectName: "focusProgram_" + index
                            width: lists.width
                            height: 48 + 14
                            radius: 12
                            hoverColor: KvTheme.colors.hover
                            selected: modelData.selected
                            semanticLabel: modelData.name
                            onTapped: vm.tapProgram(modelData.name)
                            Rectangle { anchors.fill: parent; radius: 12; color: prow.modelData.selected ? KvTheme.colors.currentRow : "transparent" }
                            CoverArt { x: 8; y: 7; size: 48; radius: 8; seed: prow.modelData.seed; path: prow.modelData.cover }
                            Column {
                                x: 68
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - x - durationLabel.width - 20
                                spacing: 2
                                KvText { width: parent.width; style: KvType.labelStrong; elide: Text.ElideRight; maximumLineCount: 1; text: prow.modelData.name }
                                KvText { width: parent.width; style: KvType.caption; color: KvTheme.colors.textMuted; elide: Text.ElideRight; maximumLineCount: 1; text: prow.modelData.caption }
                            }
                            KvText {
                                id: durationLabel
                                anchors.right: parent.right
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                style: KvType.monoStyle(11.5, 500)
                                color: KvTheme.colors.textMuted
                                text: prow.modelData.duration
                            }
                        }
                    }
                }
            }
            Column {
                id: panelColumn
                visible: !screen.narrow
                x: lists.x + lists.width + 24
                width: screen.narrow ? 0 : (scroller.inner - 24) * 10 / 23
                ProgramItems {
                    objectName: "focusPanel"
                    visible: vm.hasPanel
                    width: parent.width
                    name: vm.panelName
                    kind: vm.panelKind
                }
            }
        }
    }
}
