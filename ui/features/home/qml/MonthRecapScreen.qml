// "/listen/recap": the listening recap of one month. The view model (MonthRecapModel) decides
// which month is shown and what each card holds; this view lays out the header with the month
// chips, the summary card with its day chart, the artists card and the tracks card.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Covers
import Kestova.L10n
import Kestova.Views
import Kestova.Library
import Kestova.Home

Item {
    id: screen
    objectName: "monthRecapScreen"
    property var params: ({})
    property string location

    readonly property var t: L10n.texts
    readonly property real inset: width < 720 ? 16 : 32
    readonly property color cardColor: KvTheme.colors.dark ? KvTheme.colors.surface
        : Qt.tint(KvTheme.colors.background, Qt.rgba(KvTheme.colors.text.r, KvTheme.colors.text.g, KvTheme.colors.text.b, 0.07))
    readonly property bool showCards: recap.error.length === 0 && !recap.loading && !recap.emptyMonth

    MonthRecapModel { id: recap }

    component Card: Rectangle {
        width: parent ? parent.width : 0
        radius: 20
        color: screen.cardColor
    }

    component MonthChip: Pressable {
        id: chip
        property string label
        property bool chosen: false
        implicitHeight: 36
        implicitWidth: chipText.implicitWidth + 32
        radius: 999
        pressScale: 0.97
        semanticLabel: label
        selected: chosen
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: chip.chosen ? KvTheme.colors.text : "transparent"
            border.width: chip.chosen ? 0 : 1
            border.color: KvTheme.colors.borderStrong
            Behavior on color { ColorAnimation { duration: KvMotion.reduced ? 0 : 120 } }
        }
        KvText {
            id: chipText
            anchors.centerIn: parent
            style: KvType.labelStrong
            color: chip.chosen ? KvTheme.colors.background : KvTheme.colors.textSecondary
            text: chip.label
        }
    }

    Flickable {
        id: page
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.y + column.height + (screen.showCards ? 120 : 0)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        interactive: screen.showCards

        Column {
            id: column
            x: screen.inset
            y: 24
            width: page.width - 2 * screen.inset
            spacing: 16

            // ---------------------------------------------------------------------- header
            Column {
                id: header
                width: parent.width
                spacing: 4
                KvText { style: KvType.display; text: screen.t.homeRecapTitle }
                KvText {
                    width: parent.width
                    style: KvType.bodySm
                    color: KvTheme.colors.textMuted
                    wrapMode: Text.Wrap
                    text: screen.t.homeRecapSubtitle
                }
            }
            Flickable {
                id: chips
                objectName: "recapChips"
                visible: recap.chips.length >= 2
                width: parent.width
                height: 36
                contentWidth: chipRow.implicitWidth
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                Row {
                    id: chipRow
                    spacing: 8
                    Repeater {
                        model: recap.chips
                        MonthChip {
                            required property var modelData
                            objectName: "recapChip:" + modelData.key
                            label: modelData.label
                            chosen: modelData.selected
                            onTapped: recap.select(modelData.key)
                        }
                    }
                }
            }

            // ---------------------------------------------------------------- summary card
            Card {
                id: summary
                objectName: "recapSummary"
                visible: screen.showCards
                height: summaryColumn.implicitHeight + 48
                Column {
                    id: summaryColumn
                    x: 24
                    y: 24
                    width: parent.width - 48
                    spacing: 6
                    KvText { style: KvType.labelStrong; color: KvTheme.colors.textSecondary; text: recap.monthName }
                    KvText { objectName: "recapTotal"; style: KvType.displayXl; text: recap.totalText }
                    KvText { objectName: "recapDays"; style: KvType.body; text: recap.daysText }
                    KvText {
                        objectName: "recapBusiest"
                        visible: recap.busiestText.length > 0
                        style: KvType.bodySm
                        color: KvTheme.colors.textMuted
                        text: recap.busiestText
                    }
                    Item { width: 1; height: 10 }
                    Item {
                        id: chart
                        objectName: "recapChart"
                        width: parent.width
                        height: 90
                        readonly property int count: recap.bars.length
                        readonly property real barWidth: count > 0 ? Math.max(1, (width - 3 * (count - 1)) / count) : 0
                        Repeater {
                            model: recap.bars
                            Rectangle {
                                required property var modelData
                                required property int index
                                x: index * (chart.barWidth + 3)
                                y: chart.height - height
                                width: chart.barWidth
                                height: modelData.height
                                radius: Math.min(3, width / 2)
                                color: KvTheme.colors.text
                                opacity: modelData.tone === 2 ? 1 : modelData.tone === 1 ? 0.4 : 0.14
                            }
                        }
                    }
                }
            }

            // ---------------------------------------------------------------- artists card
            Card {
                objectName: "recapArtists"
                visible: screen.showCards && recap.artists.length > 0
                height: artistColumn.implicitHeight + 48
                Column {
                    id: artistColumn
                    x: 24
                    y: 24
                    width: parent.width - 48
                    spacing: 14
                    KvText { style: KvType.title; text: screen.t.homeRecapArtists }
                    Repeater {
                        model: recap.artists
                        Column {
                            required property var modelData
                            width: artistColumn.width
                            spacing: 6
                            Item {
                                width: parent.width
                                height: nameText.implicitHeight
                                KvText {
                                    id: rankText
                                    width: 24
                                    style: KvType.labelStrong
                                    color: KvTheme.colors.textMuted
                                    text: modelData.rank
                                }
                                KvText {
                                    id: nameText
                                    x: rankText.width
                                    width: parent.width - rankText.width - timeText.implicitWidth - 12
                                    style: KvType.body
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    text: modelData.name
                                }
                                KvText {
                                    id: timeText
                                    anchors.right: parent.right
                                    style: KvType.bodySm
                                    color: KvTheme.colors.textMuted
                                    text: modelData.time
                                }
                            }
                            Rectangle {
                                width: parent.width
                                height: 6
                                radius: 3
                                color: Qt.rgba(KvTheme.colors.text.r, KvTheme.colors.text.g, KvTheme.colors.text.b, 0.08)
                                Rectangle {
                                    width: parent.width * modelData.share
                                    height: parent.height
                                    radius: 3
                                    color: KvTheme.colors.play
                                }
                            }
                        }
                    }
                }
            }

            // ----------------------------------------------------------------- tracks card
            Card {
                objectName: "recapTracks"
                visible: screen.showCards && recap.tracks.length > 0
                height: trackColumn.implicitHeight + 48
                Column {
                    id: trackColumn
                    x: 24
                    y: 24
                    width: parent.width - 48
                    spacing: 6
                    Item {
                        width: parent.width
                        height: playTop.implicitHeight
                        KvText {
                            anchors.verticalCenter: parent.verticalCenter
                            style: KvType.title
                            text: screen.t.homeRecapTracks
                        }
                        PillButton {
                            size: "medium"
                            fill: colors.play
                            ink: colors.onPlay
                            hoverColor: "transparent"
                            id: playTop
                            objectName: "recapPlayTop"
                            anchors.right: parent.right
                            icon: KvIcons.fill(0xE3D0)
                            label: screen.t.homeRecapPlayTop
                            onTapped: recap.play(0)
                        }
                    }
                    Repeater {
                        model: recap.tracks
                        Pressable {
                            id: trackRow
                            required property var modelData
                            required property int index
                            objectName: "recapTrack:" + index
                            width: trackColumn.width
                            height: 60
                            radius: 12
                            pressScale: 0.97
                            hoverColor: KvTheme.colors.hover
                            semanticLabel: modelData.title
                            onTapped: recap.play(index)
                            KvText {
                                id: rank
                                x: 4
                                width: 24
                                anchors.verticalCenter: parent.verticalCenter
                                style: KvType.labelStrong
                                color: KvTheme.colors.textMuted
                                text: trackRow.modelData.rank
                            }
                            CoverArt {
                                id: art
                                x: rank.x + rank.width + 4
                                anchors.verticalCenter: parent.verticalCenter
                                size: 48
                                radius: 10
                                seed: trackRow.modelData.id
                                path: trackRow.modelData.cover
                            }
                            Column {
                                x: art.x + art.width + 12
                                width: parent.width - x - secs.implicitWidth - 16
                                anchors.verticalCenter: parent.verticalCenter
                                KvText {
                                    width: parent.width
                                    style: KvType.body
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    text: trackRow.modelData.title
                                }
                                KvText {
                                    width: parent.width
                                    style: KvType.bodySm
                                    color: KvTheme.colors.textMuted
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    text: trackRow.modelData.artist
                                }
                            }
                            KvText {
                                id: secs
                                anchors.right: parent.right
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                style: KvType.bodySm
                                color: KvTheme.colors.textMuted
                                text: trackRow.modelData.time
                            }
                        }
                    }
                }
            }
        }
    }

    // Failure, and the empty month, fill the space below the header.
    Item {
        y: column.y + header.height + (chips.visible ? chips.height + column.spacing : 0) + 16
        width: screen.width
        height: Math.max(0, screen.height - y)
        LibraryErrorView {
            objectName: "recapError"
            anchors.fill: parent
            visible: recap.error.length > 0
            error: recap.error
            onRetry: recap.retry()
        }
        LibraryMessage {
            objectName: "recapEmpty"
            anchors.fill: parent
            visible: recap.error.length === 0 && !recap.loading && recap.emptyMonth
            icon: KvIcons.regular(0xE10A)  // calendar
            title: screen.t.homeRecapEmptyTitle
            text: screen.t.homeRecapEmptyText
        }
    }
}
