// The formats sheet: with two candidates or more, a row of chips to choose one (the main
// candidate first); the downloads analysis of the chosen one filling the height (a started
// download closes the sheet); the notice about what may be downloaded. Each opening starts again
// from the main candidate.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n

Item {
    id: root
    objectName: "phoneFormats"

    property var model: null
    property var candidates: []
    property string url: ""
    readonly property var t: L10n.texts
    readonly property string analysisView: model ? model.linkedView("qrc:/Kestova/Downloads/GetAnalysisScreen.qml") : ""

    signal done()

    Component.onCompleted: if (model) url = model.formatsStart().url

    ListView {
        id: chips
        objectName: "phoneFormatsChips"
        visible: root.candidates.length >= 2
        x: 16
        width: parent.width - 32
        height: visible ? 32 : 0
        orientation: ListView.Horizontal
        spacing: 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.candidates
        delegate: Pressable {
            id: chip
            required property var modelData
            readonly property bool chosen: modelData.url === root.url
            objectName: "phoneFormatsChip_" + modelData.kind
            width: Math.min(220, chipRow.implicitWidth + 24)
            height: 32
            radius: 16
            selected: chosen
            semanticLabel: modelData.chip
            onTapped: root.url = modelData.url
            Rectangle {
                anchors.fill: parent
                radius: 16
                color: chip.chosen ? KvTheme.colors.currentRow : KvTheme.colors.surfaceRaised
                border.width: 1
                border.color: chip.chosen ? KvTheme.colors.accent : KvTheme.colors.divider
            }
            Row {
                id: chipRow
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                KvIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    icon: KvIcons.regular(chip.modelData.kind === "audio" ? 0xE33C : 0xE740)
                    size: 15
                    color: chip.chosen ? KvTheme.colors.accent : KvTheme.colors.textMuted
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, 220 - 24 - 21)
                    text: chip.modelData.label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: KvType.label.font.family
                    font.pixelSize: 13
                    color: chip.chosen ? KvTheme.colors.accent : KvTheme.colors.text
                    Accessible.ignored: true
                }
            }
        }
    }

    // The analysis of the chosen candidate; a new candidate starts a new analysis.
    Loader {
        id: analysis
        objectName: "phoneFormatsAnalysis"
        y: chips.height + (chips.visible ? 10 : 0)
        width: parent.width
        height: notice.y - y - 8
        active: root.url !== "" && root.analysisView !== ""
        property string shownUrl: ""
        onActiveChanged: load()
        Component.onCompleted: load()
        function load() {
            if (!active) return
            shownUrl = root.url
            // The analysis calls `done` once a download started: the sheet closes.
            setSource(root.analysisView, { url: root.url, tab: root.model.startTabFor(root.url), done: () => root.done() })
        }
        Connections {
            target: root
            function onUrlChanged() { if (analysis.active && analysis.shownUrl !== root.url) analysis.load() }
        }
    }

    Text {
        id: notice
        objectName: "phoneFormatsNotice"
        x: 24
        width: parent.width - 48
        y: parent.height - height - 12
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: root.t.browserOwnMedia
        textFormat: Text.PlainText
        font.family: KvType.caption.font.family
        font.pixelSize: KvType.caption.size
        color: KvTheme.colors.textMuted
    }
}
