// One row of the downloads list, from one row of DownloadsScreenModel. Wide: the thumbnail (the
// reorder handle for a queued task), title and format, the bar, the status line, the percent and
// one icon button per action; a queued task's row also takes tasks dropped on it. Compact: the
// title and format on two lines each, one status line, the first action and "More options".
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Downloads

Item {
    id: row
    required property int index
    required property string key
    required property string taskId
    required property string thumbnail
    required property bool audio
    required property string title
    required property string formatLabel
    required property string statusLabel
    required property string statusDetail
    required property string statusTone
    required property int statusIcon
    required property string percent
    required property bool hasProgress
    required property real progress
    required property string progressTone
    required property var actions
    required property bool reorder
    required property string reorderLabel
    property bool compact: false
    property var screenModel
    property var toneColor
    signal cancelAsked(string taskId, string title)

    objectName: "downloadRow_" + key
    height: compact ? compactBody.implicitHeight + 20 : Math.max(72 * 9 / 16, wideBody.implicitHeight) + 20

    function run(i) {
        if (screenModel.runAction(index, i) === "confirm") cancelAsked(taskId, title)
    }

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: KvTheme.colors.surface
        border.width: 1
        border.color: KvTheme.colors.border
    }
    Rectangle {
        objectName: "downloadRowDropRing"
        anchors.fill: parent
        radius: 14
        color: "transparent"
        border.width: 2
        border.color: KvTheme.accent
        visible: drop.containsDrag && drop.hovering
        z: 2
    }
    DropArea {
        id: drop
        property bool hovering: false
        anchors.fill: parent
        enabled: row.reorder && !row.compact
        keys: ["kestova/download-task"]
        onEntered: (drag) => {
            hovering = drag.source && drag.source.reorderId !== row.taskId
            drag.accepted = hovering
        }
        onExited: hovering = false
        onDropped: (drag) => {
            hovering = false
            if (drag.source && drag.source.reorderId !== row.taskId) row.screenModel.dropOn(drag.source.reorderId, row.taskId)
        }
    }

    // Wide layout.
    Row {
        id: wideBody
        visible: !row.compact
        x: 12
        y: 10
        width: parent.width - 24
        spacing: 14
        Loader {
            id: thumbSlot
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: row.reorder ? handleView : thumbView
        }
        Component { id: thumbView; Thumb { path: row.thumbnail; audio: row.audio } }
        Component {
            id: handleView
            Handle {
                objectName: "downloadHandle_" + row.taskId
                reorderId: row.taskId
                label: row.reorderLabel
                path: row.thumbnail
                audio: row.audio
                onMoveRequested: (step) => row.screenModel.moveBy(row.taskId, step)
            }
        }
        Column {
            id: mid
            width: wideBody.width - thumbSlot.width - percentBox.width - buttons.width - 3 * wideBody.spacing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Row {
                width: parent.width
                spacing: 8
                KvText {
                    id: titleText
                    width: Math.min(implicitWidth, parent.width - (formatText.visible ? Math.min(formatText.implicitWidth, parent.width / 3) + 8 : 0))
                    style: KvType.labelStrong
                    text: row.title
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                KvText {
                    id: formatText
                    visible: row.formatLabel.length > 0
                    anchors.baseline: titleText.baseline
                    width: Math.min(implicitWidth, parent.width / 3)
                    font.family: KvType.monoFamily
                    style: KvType.caption
                    color: KvTheme.colors.textMuted
                    text: row.formatLabel
                    elide: Text.ElideRight
                }
            }
            Progress {
                visible: row.hasProgress
                width: parent.width
                value: row.progress < 0 ? NaN : row.progress
                color: row.toneColor(row.progressTone)
            }
            Row {
                width: parent.width
                spacing: 6
                KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: row.statusIcon; size: 14; color: row.toneColor(row.statusTone) }
                KvText {
                    id: statusText
                    objectName: "downloadStatus"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.width - 20)
                    style: KvType.captionStrong
                    color: row.toneColor(row.statusTone)
                    text: row.statusLabel
                    elide: Text.ElideRight
                }
                KvText {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.statusDetail.length > 0
                    width: Math.max(0, Math.min(implicitWidth, parent.width - statusText.width - 26))
                    font.family: KvType.monoFamily
                    style: KvType.caption
                    color: KvTheme.colors.textMuted
                    text: row.statusDetail
                    elide: Text.ElideRight
                }
            }
        }
        KvText {
            id: percentBox
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            horizontalAlignment: Text.AlignRight
            font.family: KvType.monoFamily
            style: KvType.caption
            color: KvTheme.colors.textSecondary
            text: row.percent
        }
        Row {
            id: buttons
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Repeater {
                model: row.actions
                IconButton {
                    required property var modelData
                    required property int index
                    objectName: "downloadAction_" + index
                    icon: modelData.icon
                    label: modelData.label
                    actionable: modelData.enabled
                    opacity: modelData.enabled ? 1 : 0.4
                    iconColor: KvTheme.colors.textSecondary
                    onTapped: row.run(index)
                }
            }
        }
    }

    // Compact layout.
    Row {
        id: compactBody
        visible: row.compact
        x: 12
        y: 10
        width: parent.width - 24
        spacing: 12
        Thumb { anchors.verticalCenter: parent.verticalCenter; path: row.thumbnail; audio: row.audio }
        Column {
            width: compactBody.width - 72 - firstButton.width - (moreButton.visible ? moreButton.width : 0) - 3 * compactBody.spacing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            KvText { width: parent.width; style: KvType.labelStrong; text: row.title; wrapMode: Text.Wrap; maximumLineCount: 2; elide: Text.ElideRight }
            KvText {
                width: parent.width
                visible: row.formatLabel.length > 0
                font.family: KvType.monoFamily
                style: KvType.caption
                color: KvTheme.colors.textMuted
                text: row.formatLabel
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Progress {
                visible: row.hasProgress
                width: parent.width
                value: row.progress < 0 ? NaN : row.progress
                color: row.toneColor(row.progressTone)
            }
            Row {
                width: parent.width
                spacing: 6
                KvIcon { icon: row.statusIcon; size: 14; color: row.toneColor(row.statusTone) }
                KvText {
                    width: parent.width - 20
                    style: KvType.caption
                    color: row.toneColor(row.statusTone)
                    text: [row.statusLabel, row.percent, row.statusDetail].filter(s => s.length > 0).join(" \u00B7 ")
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
        }
        IconButton {
            id: firstButton
            anchors.verticalCenter: parent.verticalCenter
            visible: row.actions.length > 0
            width: 40; height: 40
            icon: row.actions.length > 0 ? row.actions[0].icon : 0
            label: row.actions.length > 0 ? row.actions[0].label : ""
            actionable: row.actions.length > 0 && row.actions[0].enabled
            opacity: actionable ? 1 : 0.4
            onTapped: row.run(0)
        }
        IconButton {
            id: moreButton
            objectName: "downloadMore"
            anchors.verticalCenter: parent.verticalCenter
            visible: row.actions.length > 1
            icon: KvIcons.regular(0xE1FE)
            label: L10n.texts.dlMoreOptions
            onTapped: {
                const entries = []
                for (let i = 1; i < row.actions.length; ++i) {
                    const n = i
                    const a = row.actions[i]
                    // A disabled action stays in the sheet, dimmed and inert, as on the wide row.
                    entries.push({ icon: a.icon, label: a.label, disabled: !a.enabled,
                                   onTap: function() { if (a.enabled) row.run(n) } })
                }
                KvToasts.showActionSheet(row, [entries], { title: row.title, subtitle: "", cover: "" })
            }
        }
    }
}
