// "/listen/library/duplicates": titles held in several versions; the user picks the version to
// keep, hides the others in one action or sends one file to the Trash. DuplicatesModel decides.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Covers
import Kestova.L10n
import Kestova.Views
import Kestova.Library

Item {
    id: screen
    objectName: "duplicatesScreen"
    property var params: ({})
    property var fixed: ({})
    property string location

    readonly property bool compact: width < 720
    readonly property real side: compact ? 16 : 32
    readonly property var t: L10n.texts
    readonly property color accent: KvTheme.accent

    DuplicatesModel { id: vm; host: screen }

    LibraryErrorView {
        anchors.fill: parent
        visible: vm.phase === "error"
        error: vm.error
        onRetry: vm.retry()
    }
    SkeletonList {
        visible: vm.phase === "loading"
        y: screen.compact ? 12 : 24
        width: parent.width
        count: 8
        rowHeight: 60
        inset: screen.side
    }
    LibraryMessage {
        objectName: "duplicatesEmpty"
        anchors.fill: parent
        visible: vm.phase === "empty"
        icon: KvIcons.regular(0xE1CA)
        title: screen.t.dupEmptyTitle
        text: vm.emptyText
    }

    Flickable {
        anchors.fill: parent
        visible: vm.phase === "list"
        contentHeight: body.implicitHeight + body.y + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Column {
            id: body
            x: screen.side
            y: screen.compact ? 12 : 24
            width: screen.width - 2 * screen.side
            spacing: 16
            Item {
                width: parent.width
                height: Math.max(header.implicitHeight, keepBest.height)
                HealthHeader {
                    id: header
                    width: parent.width - keepBest.width - 16
                    title: screen.t.dupTitle
                    subtitle: vm.summary
                }
                PillButton {
                    id: keepBest
                    filled: false
                    outlineFill: KvTheme.colors.hover
                    objectName: "keepBest"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    label: screen.t.dupKeepBest
                    actionable: !vm.busy && vm.hasChoices
                    onTapped: vm.keepBest()
                }
            }
            Repeater {
                model: vm.sets
                Rectangle {
                    id: card
                    objectName: "duplicateCard"
                    required property var modelData
                    readonly property var set: modelData
                    width: body.width
                    height: cardBody.implicitHeight + 28
                    radius: 18
                    color: KvTheme.colors.surfaceRaised
                    border.width: 1
                    border.color: KvTheme.colors.border
                    Column {
                        id: cardBody
                        x: 18; y: 14
                        width: card.width - 36
                        spacing: 8
                        Item {
                            width: parent.width
                            height: 44
                            CoverArt { id: cover; size: 44; radius: 8; seed: card.set.seed; path: card.set.cover }
                            Column {
                                x: 58
                                width: parent.width - 58 - count.width - 12
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 2
                                KvText { width: parent.width; style: KvType.heading; size: 15; elide: Text.ElideRight; maximumLineCount: 1; text: card.set.title }
                                KvText {
                                    visible: card.set.detail.length > 0
                                    width: parent.width
                                    style: KvType.caption
                                    color: KvTheme.colors.textMuted
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    text: card.set.detail
                                }
                            }
                            KvText {
                                id: count
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                style: KvType.caption
                                color: KvTheme.colors.textMuted
                                text: card.set.versionsText
                            }
                        }
                        Repeater {
                            model: card.set.versions
                            Pressable {
                                id: row
                                objectName: "versionRow"
                                required property var modelData
                                readonly property var v: modelData
                                readonly property bool wide: width >= 620
                                width: cardBody.width
                                height: wide ? 44 : 56
                                radius: 10
                                selected: v.kept
                                semanticLabel: v.label
                                actionable: !v.kept && !vm.busy
                                hoverColor: KvTheme.colors.hover
                                onTapped: vm.keep(card.set.key, row.v.id)
                                Rectangle {
                                    anchors.fill: parent
                                    radius: 10
                                    visible: row.v.kept
                                    color: Qt.rgba(0.208, 0.788, 0.741, 0.10)
                                    border.width: 1
                                    border.color: Qt.rgba(0.208, 0.788, 0.741, 0.45)
                                }
                                KvIcon {
                                    x: 10
                                    anchors.verticalCenter: parent.verticalCenter
                                    icon: row.v.kept ? KvIcons.fill(0xE184) : KvIcons.regular(0xE18A)
                                    size: 20
                                    color: row.v.kept ? screen.accent : KvTheme.colors.textFaint
                                }
                                Item {
                                    x: 40
                                    width: parent.width - 40 - box.width - 8
                                    height: parent.height
                                    PathText {
                                        width: row.wide ? parent.width - 218 : parent.width
                                        y: row.wide ? (parent.height - height) / 2 : 10
                                        style: KvType.mono
                                        color: KvTheme.colors.textSecondary
                                        path: row.v.path
                                    }
                                    KvText {
                                        visible: row.wide
                                        x: parent.width - 210
                                        width: 130
                                        anchors.verticalCenter: parent.verticalCenter
                                        style: KvType.bodySm
                                        color: KvTheme.colors.textMuted
                                        elide: Text.ElideRight
                                        text: row.v.quality
                                    }
                                    KvText {
                                        visible: row.wide
                                        x: parent.width - 80
                                        width: 80
                                        anchors.verticalCenter: parent.verticalCenter
                                        style: KvType.bodySm
                                        color: KvTheme.colors.textMuted
                                        text: row.v.size
                                    }
                                    KvText {
                                        visible: !row.wide
                                        y: 30
                                        width: parent.width
                                        style: KvType.caption
                                        color: KvTheme.colors.textMuted
                                        elide: Text.ElideRight
                                        text: row.v.quality.length > 0 ? row.v.quality + " · " + row.v.size : row.v.size
                                    }
                                }
                                Item {
                                    id: box
                                    anchors.right: parent.right
                                    width: row.wide ? 140 : 108
                                    height: parent.height
                                    Row {
                                        anchors.right: parent.right
                                        anchors.rightMargin: 8
                                        anchors.verticalCenter: parent.verticalCenter
                                        spacing: 8
                                        KvText {
                                            anchors.verticalCenter: parent.verticalCenter
                                            style: KvType.labelStrong
                                            color: row.v.kept ? screen.accent : KvTheme.colors.textMuted
                                            text: row.v.kept ? screen.t.dupKeep : screen.t.dupHide
                                        }
                                        IconButton {
                                            objectName: "recycleButton"
                                            visible: !row.v.kept
                                            icon: KvIcons.regular(0xE4A6)
                                            label: screen.t.dupRecycle
                                            actionable: !vm.busy
                                            onTapped: recycleDialog.ask(card.set.keptId, row.v.id, row.v.path)
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
            KvText {
                width: Math.min(560, parent.width)
                style: KvType.bodySm
                color: KvTheme.colors.textMuted
                wrapMode: Text.Wrap
                text: screen.t.dupFooter
            }
            PillButton {
                objectName: "hideAll"
                filled: false
                outlineFill: KvTheme.colors.hover
                label: vm.hideLabel
                actionable: !vm.busy
                onTapped: vm.hideAll()
            }
        }
    }

    // The recycle question, with the file's path.
    Item {
        id: recycleDialog
        property real keptId
        property real versionId
        property string path
        anchors.fill: parent
        visible: false
        z: 200
        function ask(kept, id, p) { keptId = kept; versionId = id; path = p; visible = true; dialogBox.forceActiveFocus() }
        function finish(ok) { visible = false; if (ok) vm.recycle(keptId, versionId) }
        Rectangle { anchors.fill: parent; color: KvTheme.colors.scrim; MouseArea { anchors.fill: parent; onClicked: recycleDialog.finish(false) } }
        Rectangle {
            id: dialogBox
            objectName: "recycleDialog"
            width: Math.min(440, parent.width - 48)
            height: dialogBody.implicitHeight + 48
            anchors.centerIn: parent
            radius: 18
            color: KvTheme.colors.surfaceRaised
            border.color: KvTheme.colors.popupBorder
            focus: true
            Keys.onEscapePressed: recycleDialog.finish(false)
            MouseArea { anchors.fill: parent }
            Column {
                id: dialogBody
                x: 24; y: 24
                width: parent.width - 48
                spacing: 14
                KvText { width: parent.width; wrapMode: Text.Wrap; style: KvType.heading; text: screen.t.dupRecycleTitle }
                KvText { width: parent.width; wrapMode: Text.WrapAnywhere; style: KvType.mono; color: KvTheme.colors.textSecondary; text: recycleDialog.path }
                KvText { width: parent.width; wrapMode: Text.Wrap; style: KvType.bodySm; color: KvTheme.colors.textSecondary; text: screen.t.dupRecycleText }
                Row {
                    anchors.right: parent.right
                    spacing: 10
                    PillButton { label: screen.t.cancel; filled: false; onTapped: recycleDialog.finish(false) }
                    PillButton { objectName: "recycleConfirm"; label: screen.t.dupRecycleConfirm; fill: KvTheme.colors.danger; ink: "white"; onTapped: recycleDialog.finish(true) }
                }
            }
        }
    }
}
