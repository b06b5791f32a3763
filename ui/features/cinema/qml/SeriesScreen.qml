// "/listen/cinema/series?name=": one series with its artwork, description and play button, the
// season tabs with the watched counter and the mark-season button, and the chosen season's
// episodes with their progress and watched marks. SeriesModel decides; outside texts are plain.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Covers
import Kestova.L10n
import Kestova.Views
import Kestova.Library
import Kestova.Cinema

Item {
    id: screen
    objectName: "seriesScreen"
    property var params: ({})
    property var fixed: ({})
    property string location
    readonly property var t: L10n.texts
    readonly property bool phone: vm.phone
    readonly property real side: vm.side
    readonly property var head: vm.header

    SeriesModel { id: vm; host: screen; width: screen.width; name: screen.params.name || "" }

    component BackLink: Pressable {
        objectName: "seriesBack"
        width: backRow.implicitWidth + 16
        height: 32
        radius: 8
        semanticLabel: screen.t.serBack
        hoverColor: KvTheme.colors.hover
        onTapped: vm.back()
        Row {
            id: backRow
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.regular(0xE138); size: 16; color: KvTheme.colors.textSecondary }
            KvText { anchors.verticalCenter: parent.verticalCenter; style: KvType.labelStrong; color: KvTheme.colors.textSecondary; text: screen.phone ? screen.t.navCinema : screen.t.navMovies }
        }
    }

    component HeaderButton: Pressable {
        id: button
        property string label
        property bool primary: false
        height: 42
        width: buttonRow.implicitWidth + 36
        radius: 21
        semanticLabel: label
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: button.primary ? KvTheme.colors.play : Qt.rgba(KvTheme.colors.text.r, KvTheme.colors.text.g, KvTheme.colors.text.b, 0.08)
        }
        Row {
            id: buttonRow
            anchors.centerIn: parent
            spacing: 8
            KvIcon { visible: button.primary; anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.fill(0xE3D0); size: 16; color: KvTheme.colors.onPlay }
            KvText {
                anchors.verticalCenter: parent.verticalCenter
                style: KvType.labelStrong
                maximumLineCount: 1
                color: button.primary ? KvTheme.colors.onPlay : KvTheme.colors.text
                text: button.label
            }
        }
    }

    // Failure, gone, loading.
    Column {
        visible: vm.phase === "error" || vm.phase === "gone"
        x: screen.side
        y: 16
        width: screen.width - 2 * screen.side
        spacing: 24
        BackLink {}
        LibraryMessage {
            objectName: "seriesMessage"
            width: parent.width
            height: 260
            icon: KvIcons.regular(0xE754)
            title: vm.phase === "error" ? screen.t.serReadFailed : vm.name
            text: vm.phase === "error" ? vm.error : screen.t.serGone
        }
    }

    Flickable {
        id: page
        objectName: "seriesPage"
        anchors.fill: parent
        visible: vm.phase === "content"
        contentWidth: width
        contentHeight: pageColumn.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: pageColumn
            width: page.width

            // The header: backdrop, shading, back link, poster and texts.
            Item {
                id: header
                width: parent.width
                height: Math.max(screen.phone ? 260 : 300, textColumn.height + (screen.phone ? 14 : 22) + 48)
                clip: true
                Rectangle { anchors.fill: parent; color: KvTheme.colors.background }
                Image {
                    anchors.fill: parent
                    visible: (screen.head.backdrop || "") !== "" && status === Image.Ready
                    source: KvViews.fileUrl(screen.head.backdrop || "")
                    sourceSize.width: width * Screen.devicePixelRatio
                    fillMode: Image.PreserveAspectCrop
                    verticalAlignment: Image.AlignTop
                    asynchronous: true
                    opacity: 0.55
                }
                CoverArt {
                    visible: (screen.head.backdrop || "") === ""
                    size: parent.width
                    aspect: parent.width / Math.max(1, parent.height)
                    seed: screen.head.seed || 0
                    opacity: 0.55
                }
                Rectangle {
                    anchors.fill: parent
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: KvTheme.colors.background }
                        GradientStop { position: 0.4; color: Qt.rgba(KvTheme.colors.background.r, KvTheme.colors.background.g, KvTheme.colors.background.b, 0.85) }
                        GradientStop { position: 1; color: Qt.rgba(KvTheme.colors.background.r, KvTheme.colors.background.g, KvTheme.colors.background.b, 0.2) }
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    gradient: Gradient {
                        GradientStop { position: 0.5; color: "transparent" }
                        GradientStop { position: 1; color: KvTheme.colors.background }
                    }
                }
                BackLink { x: screen.side - 8; y: 4 }
                Row {
                    x: screen.side
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: screen.phone ? 14 : 22
                    spacing: screen.phone ? 14 : 24
                    CoverArt {
                        id: poster
                        anchors.bottom: parent.bottom
                        size: screen.phone ? 96 : 140
                        aspect: 2 / 3
                        radius: 12
                        shadow: true
                        crop: true
                        seed: screen.head.seed || 0
                        path: screen.head.poster || ""
                    }
                    Column {
                        id: textColumn
                        anchors.bottom: parent.bottom
                        width: Math.min(560, screen.width - 2 * screen.side - poster.width - (screen.phone ? 14 : 24))
                        spacing: 8
                        KvText {
                            width: parent.width
                            style: KvType.captionStrong
                            color: KvTheme.colors.textSecondary
                            elide: Text.ElideRight
                            text: screen.head.overline || ""
                        }
                        KvText {
                            objectName: "seriesName"
                            width: parent.width
                            style: KvType.display
                            size: screen.phone ? 26 : 38
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            text: screen.head.name || ""
                        }
                        KvText {
                            objectName: "seriesPlot"
                            visible: text !== ""
                            width: parent.width
                            style: KvType.bodySm
                            color: KvTheme.colors.textSecondary
                            wrapMode: Text.Wrap
                            maximumLineCount: screen.phone ? 4 : 6
                            elide: Text.ElideRight
                            text: screen.head.plot || ""
                        }
                        Flow {
                            visible: (screen.head.subtitles || "") !== "" || (screen.head.quality || "") !== ""
                            width: parent.width
                            spacing: 6
                            Rectangle {
                                visible: (screen.head.subtitles || "") !== ""
                                height: 26
                                width: subsRow.implicitWidth + 20
                                radius: 13
                                color: "transparent"
                                border.width: 1
                                border.color: KvTheme.colors.border
                                Row {
                                    id: subsRow
                                    anchors.centerIn: parent
                                    spacing: 6
                                    KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.regular(0xE1A8); size: 14; color: KvTheme.colors.textSecondary }
                                    KvText { anchors.verticalCenter: parent.verticalCenter; style: KvType.caption; color: KvTheme.colors.textSecondary; text: screen.head.subtitles || "" }
                                }
                            }
                            Rectangle {
                                visible: (screen.head.quality || "") !== ""
                                height: 26
                                width: qualityText.implicitWidth + 20
                                radius: 13
                                color: "transparent"
                                border.width: 1
                                border.color: KvTheme.colors.border
                                KvText { id: qualityText; anchors.centerIn: parent; style: KvType.mono; size: 11.5; color: KvTheme.colors.textSecondary; text: screen.head.quality || "" }
                            }
                        }
                        Flow {
                            width: parent.width
                            spacing: 10
                            HeaderButton {
                                objectName: "seriesPlay"
                                visible: (screen.head.playLabel || "") !== ""
                                primary: true
                                label: screen.head.playLabel || ""
                                onTapped: vm.playNext(false)
                            }
                            HeaderButton {
                                objectName: "seriesFromStart"
                                visible: screen.head.fromStart || false
                                label: screen.t.serFromStart
                                onTapped: vm.playNext(true)
                            }
                            Pressable {
                                id: moreButton
                                objectName: "seriesMore"
                                width: 42
                                height: 42
                                radius: 21
                                semanticLabel: screen.t.serMoreOptions
                                tooltip: screen.t.serMoreOptions
                                onTapped: seriesMenu.open = !seriesMenu.open
                                Rectangle { anchors.fill: parent; radius: 21; color: Qt.rgba(KvTheme.colors.text.r, KvTheme.colors.text.g, KvTheme.colors.text.b, 0.08) }
                                KvIcon { anchors.centerIn: parent; icon: KvIcons.regular(0xE1FE); size: 20; color: KvTheme.colors.text }
                                OverlayPopup {
                                    id: seriesMenu
                                    objectName: "seriesMenu"
                                    anchorItem: moreButton
                                    popupWidth: 260
                                    onDismissed: open = false
                                    Column {
                                        x: 6
                                        width: seriesMenu.popupWidth - 12
                                        Repeater {
                                            model: [
                                                { key: "mark", label: vm.seriesMarkLabel, icon: 0xE184 },
                                                { key: "reveal", label: screen.t.cinShowInExplorer, icon: 0xE256 }
                                            ]
                                            Pressable {
                                                required property var modelData
                                                objectName: "seriesMenu_" + modelData.key
                                                width: parent.width
                                                height: 34
                                                radius: 8
                                                hoverColor: KvTheme.colors.hover
                                                semanticLabel: modelData.label
                                                onTapped: {
                                                    seriesMenu.open = false
                                                    if (modelData.key === "mark") vm.markSeries(); else vm.revealFirst()
                                                }
                                                KvIcon { x: 10; anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.regular(parent.modelData.icon); size: 18; color: KvTheme.colors.textSecondary }
                                                KvText { x: 38; anchors.verticalCenter: parent.verticalCenter; style: KvType.label; text: parent.modelData.label }
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }

            Item { width: 1; height: 6 }

            // The season bar; on the phone the counter and the mark button go below the tabs.
            Item {
                width: parent.width
                height: screen.phone ? 41 + 36 : 41
                Rectangle { x: screen.side; y: 40; width: parent.width - 2 * screen.side; height: 1; color: KvTheme.colors.divider }
                Flickable {
                    x: screen.side
                    width: parent.width - 2 * screen.side - (screen.phone ? 0 : barTools.width + 16)
                    height: 40
                    contentWidth: tabs.width
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    Row {
                        id: tabs
                        spacing: 20
                        Repeater {
                            model: vm.seasons
                            Pressable {
                                id: tab
                                required property var modelData
                                objectName: "seasonTab" + modelData.number
                                width: tabText.implicitWidth
                                height: 40
                                selected: modelData.selected
                                actionable: !modelData.selected
                                semanticLabel: modelData.label
                                onTapped: vm.chooseSeason(modelData.number)
                                KvText {
                                    id: tabText
                                    anchors.centerIn: parent
                                    style: tab.modelData.selected ? KvType.labelStrong : KvType.label
                                    color: tab.modelData.selected ? KvTheme.colors.text : KvTheme.colors.textMuted
                                    Behavior on color { ColorAnimation { duration: KvMotion.reduced ? 0 : 120 } }
                                    text: tab.modelData.label
                                }
                                Rectangle {
                                    anchors.bottom: parent.bottom
                                    width: parent.width
                                    height: 2
                                    color: KvTheme.colors.play
                                    opacity: tab.modelData.selected ? 1 : 0
                                    Behavior on opacity { NumberAnimation { duration: KvMotion.reduced ? 0 : 120 } }
                                }
                            }
                        }
                    }
                }
                Row {
                    id: barTools
                    anchors.right: parent.right
                    anchors.rightMargin: screen.side
                    y: screen.phone ? 41 : 0
                    height: screen.phone ? 36 : 40
                    spacing: 4
                    KvText {
                        objectName: "seasonCaption"
                        anchors.verticalCenter: parent.verticalCenter
                        style: KvType.caption
                        color: KvTheme.colors.textMuted
                        text: vm.caption
                    }
                    Pressable {
                        objectName: "markSeason"
                        anchors.verticalCenter: parent.verticalCenter
                        width: markText.implicitWidth + 12
                        height: 30
                        radius: 8
                        hoverColor: KvTheme.colors.hover
                        semanticLabel: vm.markLabel
                        onTapped: vm.markSeason()
                        KvText { id: markText; anchors.centerIn: parent; style: KvType.labelStrong; color: KvTheme.colors.accent; text: vm.markLabel }
                    }
                }
            }

            Item { width: 1; height: 12 }

            // The episodes of the season.
            Grid {
                id: grid
                x: screen.side
                width: parent.width - 2 * screen.side
                columns: vm.columns
                columnSpacing: 20
                rowSpacing: 8
                Repeater {
                    model: vm.episodes
                    Pressable {
                        id: episodeRow
                        required property var modelData
                        objectName: "episodeRow"
                        width: (grid.width - (grid.columns - 1) * 20) / grid.columns
                        height: 90
                        radius: 12
                        opacity: modelData.missing ? 0.72 : 1
                        actionable: !modelData.missing
                        semanticLabel: modelData.title
                        hoverColor: KvTheme.colors.hover
                        onTapped: vm.playEpisode(modelData.index)
                        onLongPressed: (position) => episodeRow.menuAt(episodeRow.mapToGlobal(position))
                        function menuAt(p) {
                            const index = modelData.index
                            videoMenu.openAt(p, vm.menuItem(index), function() { vm.playEpisode(index) })
                        }
                        Rectangle {
                            anchors.fill: parent
                            visible: episodeRow.modelData.next
                            radius: 12
                            color: KvTheme.colors.surface
                            border.width: 1
                            border.color: KvTheme.colors.border
                        }
                        Item {
                            id: thumb
                            x: 8
                            anchors.verticalCenter: parent.verticalCenter
                            width: 128
                            height: 72
                            CoverArt {
                                size: 128
                                aspect: 16 / 9
                                radius: 10
                                crop: true
                                seed: episodeRow.modelData.seed
                                path: episodeRow.modelData.picture
                            }
                            KvIcon {
                                objectName: "episodeSeen"
                                visible: episodeRow.modelData.seen
                                anchors.top: parent.top
                                anchors.right: parent.right
                                anchors.margins: 6
                                icon: KvIcons.fill(0xE184)
                                size: 18
                                color: KvTheme.colors.accent
                            }
                            PictureProgress {
                                visible: episodeRow.modelData.showProgress
                                anchors.bottom: parent.bottom
                                width: parent.width
                                height: 3
                                value: episodeRow.modelData.progress
                            }
                        }
                        Column {
                            x: thumb.x + thumb.width + 14
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - x - durationText.width - 20
                            spacing: 4
                            KvText { width: parent.width; style: KvType.heading; size: 14; elide: Text.ElideRight; maximumLineCount: 1; text: episodeRow.modelData.title }
                            KvText {
                                visible: text !== ""
                                width: parent.width
                                style: KvType.caption
                                size: 12.5
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                color: episodeRow.modelData.warning ? KvTheme.colors.warning : KvTheme.colors.textMuted
                                text: episodeRow.modelData.status
                            }
                        }
                        KvText {
                            id: durationText
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            style: KvType.mono
                            size: 12
                            color: KvTheme.colors.textMuted
                            text: episodeRow.modelData.duration
                        }
                        MouseArea {
                            anchors.fill: parent
                            acceptedButtons: Qt.RightButton
                            onReleased: (mouse) => episodeRow.menuAt(episodeRow.mapToGlobal(mouse.x, mouse.y))
                        }
                    }
                }
            }

            Item { width: 1; height: 28 }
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
