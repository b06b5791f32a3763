// "/listen/search?q=": the matching tracks, albums, artists, focus items and cinema items of the
// local library for the title bar's query, with a filter row and a top result, and the online
// section of the online sources when they are linked in. SearchModel decides.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Covers
import Kestova.L10n
import Kestova.Views
import Kestova.Library
import Kestova.Shell

Item {
    id: screen
    objectName: "searchScreen"
    property var params: ({})
    property var fixed: ({})
    property string location

    readonly property var t: L10n.texts
    readonly property real side: width < 720 ? 16 : 32

    SearchModel {
        id: vm
        host: screen
        query: screen.params && screen.params.q !== undefined ? String(screen.params.q) : ""
        onlineReady: onlineSection.item ? onlineSection.item.ready : false
        onlineCount: onlineSection.item ? onlineSection.item.count : -1
    }

    LibraryMessage {
        objectName: "searchPrompt"
        anchors.fill: parent
        visible: vm.phase === "prompt"
        icon: KvIcons.regular(0xE30C)
        title: screen.t.searchHint
        text: screen.t.searchPrompt
    }

    // The desktop header: the query in quotes and the count line.
    Column {
        id: header
        visible: vm.phase !== "prompt"
        x: screen.side
        y: 24
        width: screen.width - 2 * screen.side
        spacing: 2
        KvText { objectName: "searchHeader"; width: parent.width; style: KvType.display; elide: Text.ElideRight; maximumLineCount: 1; text: vm.header }
        KvText { objectName: "searchCount"; style: KvType.bodySm; color: KvTheme.colors.textMuted; text: vm.countLine }
    }

    Item {
        id: bodyArea
        visible: vm.phase !== "prompt"
        anchors.fill: parent
        anchors.topMargin: header.y + header.height + 16

        LibraryErrorView {
            anchors.fill: parent
            visible: vm.phase === "error"
            error: vm.error
            onRetry: vm.retry()
        }
        SkeletonList { visible: vm.phase === "loading"; width: parent.width; count: 8; rowHeight: 44; inset: screen.side }
        LibraryMessage {
            objectName: "searchNone"
            anchors.fill: parent
            visible: vm.phase === "none"
            icon: KvIcons.regular(0xE30C)
            title: screen.t.fill("searchNoResultTitle", { query: vm.query.trim() })
            text: screen.t.searchNoResultText
        }

        Flickable {
            anchors.fill: parent
            visible: vm.phase === "results"
            contentHeight: results.implicitHeight + 32
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Column {
                id: results
                x: screen.side
                width: screen.width - 2 * screen.side
                spacing: 18

                Row {
                    spacing: 8
                    Repeater {
                        model: vm.chips
                        Pressable {
                            id: chip
                            required property var modelData
                            objectName: "chip_" + modelData.key
                            width: chipText.implicitWidth + 28
                            height: 30
                            radius: 999
                            selected: modelData.selected
                            semanticLabel: modelData.label + " " + modelData.count
                            hoverColor: KvTheme.colors.hover
                            onTapped: vm.setFilter(modelData.key)
                            Rectangle {
                                anchors.fill: parent
                                radius: height / 2
                                color: chip.modelData.selected ? KvTheme.colors.accentSoft : "transparent"
                                border.width: 1
                                border.color: chip.modelData.selected ? KvTheme.colors.accentLine : KvTheme.colors.border
                                Behavior on color { ColorAnimation { duration: KvMotion.state } }
                            }
                            KvText {
                                id: chipText
                                anchors.centerIn: parent
                                style: KvType.label
                                color: chip.modelData.selected ? KvTheme.colors.accentText : KvTheme.colors.textSecondary
                                text: chip.modelData.label + "  " + chip.modelData.count
                            }
                        }
                    }
                }

                Row {
                    width: parent.width
                    spacing: 24
                    // The top result, in its own column at the left.
                    Column {
                        id: bestColumn
                        visible: vm.best.title !== undefined
                        width: visible ? 300 : 0
                        spacing: 10
                        KvText { style: KvType.heading; text: screen.t.searchTopResult }
                        Rectangle {
                            objectName: "bestCard"
                            width: parent.width
                            height: bestBody.implicitHeight + 36
                            radius: 18
                            color: KvTheme.colors.surfaceRaised
                            border.width: 1
                            border.color: KvTheme.colors.border
                            Column {
                                id: bestBody
                                x: 18; y: 18
                                width: parent.width - 36
                                spacing: 10
                                CoverArt {
                                    size: vm.best.video ? 170 : 96
                                    aspect: vm.best.video ? 16 / 9 : 1
                                    radius: 12
                                    seed: vm.best.id !== undefined ? vm.best.id : 0
                                    path: vm.best.cover !== undefined ? vm.best.cover : ""
                                }
                                KvText { width: parent.width; style: KvType.title; wrapMode: Text.Wrap; maximumLineCount: 2; elide: Text.ElideRight; text: vm.best.title !== undefined ? vm.best.title : "" }
                                KvText { width: parent.width; style: KvType.bodySm; color: KvTheme.colors.textMuted; elide: Text.ElideRight; maximumLineCount: 1; text: vm.best.subtitle !== undefined ? vm.best.subtitle : "" }
                                PillButton {
                                    objectName: "bestPlay"
                                    label: screen.t.searchPlay
                                    icon: KvIcons.fill(0xE3D0)
                                    fill: KvTheme.colors.play
                                    ink: KvTheme.colors.onPlay
                                    semanticLabel: vm.best.playLabel !== undefined ? vm.best.playLabel : ""
                                    actionable: vm.best.missing !== true
                                    onTapped: vm.openBest()
                                }
                            }
                        }
                    }
                    Column {
                        id: sections
                        width: parent.width - (bestColumn.visible ? bestColumn.width + 24 : 0)
                        spacing: 18
                        Repeater {
                            model: vm.sections
                            Column {
                                id: section
                                required property var modelData
                                objectName: "section_" + modelData.key
                                width: sections.width
                                spacing: 2
                                Item {
                                    width: parent.width
                                    height: 30
                                    KvText { anchors.verticalCenter: parent.verticalCenter; style: KvType.heading; text: section.modelData.title }
                                    Pressable {
                                        visible: section.modelData.link.length > 0
                                        anchors.right: parent.right
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: linkText.implicitWidth + 16
                                        height: 28
                                        radius: 999
                                        hoverColor: KvTheme.colors.hover
                                        semanticLabel: section.modelData.link
                                        onTapped: vm.setFilter(section.modelData.linkFilter)
                                        KvText { id: linkText; anchors.centerIn: parent; style: KvType.labelStrong; color: KvTheme.colors.accentText; text: section.modelData.link }
                                    }
                                }
                                Repeater {
                                    model: section.modelData.rows
                                    Pressable {
                                        id: row
                                        required property var modelData
                                        readonly property bool hit: modelData.kind === "hit"
                                        objectName: "searchRow"
                                        width: section.width
                                        height: 52
                                        radius: 10
                                        opacity: hit && modelData.missing ? 0.72 : 1
                                        actionable: !(hit && modelData.missing)
                                        semanticLabel: hit ? modelData.title : modelData.name
                                        hoverColor: KvTheme.colors.hover
                                        onTapped: hit ? vm.openHit(modelData.section, modelData.index) : vm.openGroup(modelData.kind, modelData.name)
                                        CoverArt {
                                            id: rowCover
                                            x: 6
                                            anchors.verticalCenter: parent.verticalCenter
                                            size: row.hit && row.modelData.video ? 56 : 40
                                            aspect: row.hit && row.modelData.video ? 16 / 9 : 1
                                            radius: row.modelData.kind === "artist" ? 20 : 6
                                            seed: row.hit ? row.modelData.id : row.modelData.seed
                                            path: row.modelData.cover
                                        }
                                        Column {
                                            x: rowCover.x + rowCover.width + 12
                                            width: row.width - x - duration.width - 16
                                            anchors.verticalCenter: parent.verticalCenter
                                            spacing: 2
                                            KvText {
                                                width: parent.width
                                                style: KvType.body
                                                color: row.hit && row.modelData.playing ? KvTheme.colors.accentText : KvTheme.colors.text
                                                elide: Text.ElideRight
                                                maximumLineCount: 1
                                                text: row.hit ? row.modelData.title : row.modelData.name
                                            }
                                            KvText { width: parent.width; style: KvType.caption; color: KvTheme.colors.textMuted; elide: Text.ElideRight; maximumLineCount: 1; text: row.modelData.subtitle }
                                        }
                                        KvText {
                                            id: duration
                                            anchors.right: parent.right
                                            anchors.rightMargin: 10
                                            anchors.verticalCenter: parent.verticalCenter
                                            style: KvType.mono
                                            color: KvTheme.colors.textMuted
                                            text: row.hit ? row.modelData.duration : ""
                                        }
                                    }
                                }
                            }
                        }
                        // The online section, from the online sources' module.
                        Loader {
                            id: onlineSection
                            width: sections.width
                            visible: status === Loader.Ready && item.ready && (vm.filter === "all" || vm.filter === "online")
                            source: ShellResources.url("qrc:/Kestova/Online/OnlineSearchSection.qml")
                            onLoaded: {
                                item.query = Qt.binding(() => vm.onlineQuery)
                                item.all = Qt.binding(() => vm.filter === "all")
                                item.filterWanted.connect(vm.setFilter)
                            }
                        }
                    }
                }

                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 8
                    KvText { anchors.verticalCenter: parent.verticalCenter; style: KvType.caption; color: KvTheme.colors.textFaint; text: screen.t.searchTranscripts }
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: badge.implicitWidth + 12
                        height: 18
                        radius: 9
                        color: "transparent"
                        border.width: 1
                        border.color: KvTheme.colors.border
                        KvText { id: badge; anchors.centerIn: parent; style: KvType.overline; color: KvTheme.colors.textFaint; text: screen.t.searchFuture }
                    }
                }
            }
        }
    }
}
