// "/listen/mix?kind=": one automatic list of the phone home snapshot (the daily mix of the day
// part, the tracks to discover or the most played) as an album-like page. The view model
// (MixModel) picks the list, the title, the subtitle and the covers, and plays.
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
    objectName: "mixScreen"
    property var params: ({})
    property string location

    readonly property var t: L10n.texts
    readonly property bool wide: width >= 720
    readonly property real inset: wide ? 32 : 16

    MixModel {
        id: mix
        kind: screen.params.kind !== undefined ? screen.params.kind : "moment"
    }
    TrackActionsSheet { id: sheet; context: screen }

    component TrackLine: Pressable {
        id: line
        required property var modelData
        required property int index
        property bool first: index === 0
        property bool last: false
        height: 60
        radius: 12
        pressScale: 0.97
        hoverColor: KvTheme.colors.hover
        semanticLabel: modelData.title
        opacity: modelData.missing ? 0.5 : 1
        onTapped: mix.play(index, false)

        CoverArt {
            id: art
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            size: 44
            radius: 10
            seed: line.modelData.id
            path: line.modelData.thumbnail || ""
        }
        Column {
            x: art.x + art.width + 12
            width: parent.width - x - length.implicitWidth - more.width - 24
            anchors.verticalCenter: parent.verticalCenter
            KvText {
                width: parent.width
                style: KvType.body
                elide: Text.ElideRight
                maximumLineCount: 1
                text: line.modelData.title
            }
            KvText {
                width: parent.width
                style: KvType.bodySm
                color: KvTheme.colors.textMuted
                elide: Text.ElideRight
                maximumLineCount: 1
                text: line.modelData.artist || screen.t.artistUnknown
            }
        }
        KvText {
            id: length
            anchors.right: more.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            style: KvType.bodySm
            color: KvTheme.colors.textMuted
            text: line.modelData.duration > 0 ? KvViews.formatClock(line.modelData.duration * 1000) : ""
        }
        IconButton {
            id: more
            objectName: "mixMore:" + line.index
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            icon: KvIcons.regular(0xE1FE)  // dots-three
            label: screen.t.homeMixMore
            onTapped: sheet.show(line.modelData, function() { mix.trackRemoved() })
        }
    }

    // The header's cover: four covers in a grid when the list has four different ones, else one.
    component MixCover: Item {
        property color frameColor: KvTheme.colors.background
        width: 180
        height: 180
        Grid {
            visible: mix.gridCovers.length === 4
            columns: 2
            Repeater {
                model: mix.gridCovers.length === 4 ? mix.gridCovers : []
                CoverArt {
                    required property string modelData
                    required property int index
                    size: 90
                    seed: mix.coverSeed + index
                    path: modelData
                }
            }
            layer.enabled: true
            layer.smooth: true
        }
        CoverArt {
            visible: mix.gridCovers.length !== 4
            size: 180
            radius: 24
            seed: mix.coverSeed
            path: mix.cover
        }
        // The grid's rounded corners: a frame in the page colour over its square edge.
        Rectangle {
            visible: mix.gridCovers.length === 4
            anchors.fill: parent
            anchors.margins: -12
            radius: 36
            color: "transparent"
            border.width: 12
            border.color: parent.frameColor
        }
    }

    ListView {
        id: list
        objectName: "mixList"
        anchors.fill: parent
        visible: mix.hasSnapshot && mix.tracks.length > 0
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: mix.tracks
        header: Item {
            width: list.width
            height: panel.height + 24 + 16
            Rectangle {
                id: panel
                objectName: "mixHeader"
                x: screen.inset
                y: 24
                width: list.width - 2 * screen.inset
                height: screen.wide ? 228 : headColumn.implicitHeight + 40
                radius: 24
                color: KvTheme.colors.dark ? KvTheme.colors.surface
                    : Qt.tint(KvTheme.colors.background, Qt.rgba(KvTheme.colors.text.r, KvTheme.colors.text.g, KvTheme.colors.text.b, 0.05))
                MixCover {
                    id: cover
                    visible: screen.wide
                    frameColor: panel.color
                    x: 24
                    anchors.verticalCenter: parent.verticalCenter
                }
                Column {
                    id: headColumn
                    x: screen.wide ? cover.x + cover.width + 28 : 20
                    y: screen.wide ? 0 : 20
                    anchors.verticalCenter: screen.wide ? parent.verticalCenter : undefined
                    width: parent.width - x - 24
                    spacing: 8
                    Pressable {
                        objectName: "mixBack"
                        width: backRow.implicitWidth + 16
                        height: 30
                        radius: 999
                        hoverColor: KvTheme.colors.hover
                        semanticLabel: screen.t.homeMixBack
                        onTapped: mix.back()
                        Row {
                            id: backRow
                            x: 8
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 6
                            KvIcon { icon: KvIcons.regular(0xE058); size: 16; color: KvTheme.colors.textSecondary; anchors.verticalCenter: parent.verticalCenter }
                            KvText { style: KvType.label; color: KvTheme.colors.textSecondary; text: screen.t.homeMixBack; anchors.verticalCenter: parent.verticalCenter }
                        }
                    }
                    KvText {
                        objectName: "mixTitle"
                        width: parent.width
                        style: KvType.display
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        text: mix.title
                    }
                    KvText {
                        objectName: "mixSubtitle"
                        width: parent.width
                        style: KvType.bodySm
                        color: KvTheme.colors.textMuted
                        elide: Text.ElideRight
                        text: mix.subtitle
                    }
                    Item { width: 1; height: 4 }
                    Row {
                        spacing: 10
                        PillButton {
                            size: "medium"
                            fill: colors.play
                            ink: colors.onPlay
                            hoverColor: "transparent"
                            objectName: "mixPlay"
                            icon: KvIcons.fill(0xE3D0)
                            label: screen.t.homeMixPlay
                            onTapped: mix.play(0, false)
                        }
                        PillButton {
                            size: "medium"
                            filled: false
                            outlineFill: Qt.rgba(colors.text.r, colors.text.g, colors.text.b, 0.06)
                            borderColor: Qt.rgba(colors.text.r, colors.text.g, colors.text.b, 0.16)
                            hoverColor: "transparent"
                            objectName: "mixShuffle"
                            icon: KvIcons.regular(0xE422)
                            label: screen.t.homeMixShuffle
                            onTapped: mix.play(0, true)
                        }
                    }
                }
            }
        }
        delegate: TrackLine {
            x: screen.inset
            width: list.width - 2 * screen.inset
            last: index === list.count - 1
        }
        footer: Item { width: 1; height: 120 }
    }

    LibraryErrorView {
        objectName: "mixError"
        anchors.fill: parent
        visible: !mix.hasSnapshot && mix.error.length > 0
        error: mix.error
        onRetry: mix.retry()
    }
    LibraryMessage {
        objectName: "mixEmpty"
        anchors.fill: parent
        visible: mix.hasSnapshot && mix.tracks.length === 0
        icon: KvIcons.regular(0xE340)  // music notes
        title: mix.title
        text: screen.t.homeMixEmptyText
    }
}
