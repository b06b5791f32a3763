// "/listen/library/missing": the missing files in the groups the core forms by probable cause,
// each with the repair that fits it. MissingModel decides; this view lays the cards out.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Library

Item {
    id: screen
    objectName: "missingScreen"
    property var params: ({})
    property var fixed: ({})
    property string location

    readonly property bool compact: width < 720
    readonly property real side: compact ? 16 : 32
    readonly property var t: L10n.texts

    MissingModel {
        id: vm
        host: screen
        onRemoveRequested: (key, title, text) => { removeDialog.key = key; removeDialog.ask(title, text) }
    }

    function causeColor(cause) {
        return cause === "volumeAbsent" ? KvTheme.colors.warning : cause === "moved" ? KvTheme.accent : KvTheme.colors.danger
    }
    function causeSoft(cause) {
        return cause === "volumeAbsent" ? KvTheme.colors.warningSoft
             : cause === "moved" ? KvTheme.colors.accentSoft : Qt.rgba(KvTheme.colors.danger.r, KvTheme.colors.danger.g, KvTheme.colors.danger.b, 0.16)
    }
    function causeIcon(cause) {
        return cause === "volumeAbsent" ? KvIcons.regular(0xE29E) : cause === "moved" ? KvIcons.regular(0xE256) : KvIcons.regular(0xE23C)
    }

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
        objectName: "missingEmpty"
        anchors.fill: parent
        visible: vm.phase === "empty"
        icon: KvIcons.regular(0xE184)
        title: screen.t.missingEmptyTitle
        text: screen.t.missingEmptyText
    }

    Flickable {
        id: scroll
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
            spacing: 0
            HealthHeader {
                width: parent.width
                title: screen.t.missingTitle
                subtitle: vm.subtitle
            }
            Item { width: 1; height: 16 }
            Repeater {
                model: vm.cards
                Column {
                    id: cardSlot
                    required property var modelData
                    width: body.width
                    Rectangle {
                        id: card
                        objectName: "missingCard"
                        readonly property var group: cardSlot.modelData
                        readonly property bool wide: width >= 640
                        readonly property color tone: screen.causeColor(group.cause)
                        width: parent.width
                        height: cardBody.implicitHeight + 28
                        radius: 18
                        color: KvTheme.colors.surfaceRaised
                        border.width: 1
                        border.color: KvTheme.colors.border
                        Column {
                            id: cardBody
                            x: 18; y: 16
                            width: card.width - 36
                            Item {
                                width: parent.width
                                height: card.wide ? Math.max(head.height, actions.height) : head.height + 12 + actions.height
                                Row {
                                    id: head
                                    width: card.wide ? parent.width - actions.width - 12 : parent.width
                                    spacing: 14
                                    Rectangle {
                                        width: 44; height: 44; radius: 12
                                        color: screen.causeSoft(card.group.cause)
                                        KvIcon { anchors.centerIn: parent; icon: screen.causeIcon(card.group.cause); size: 24; color: card.tone }
                                    }
                                    Column {
                                        width: head.width - 58
                                        spacing: 2
                                        anchors.verticalCenter: parent.verticalCenter
                                        KvText { width: parent.width; style: KvType.heading; size: 15; wrapMode: Text.Wrap; text: card.group.title }
                                        KvText { width: parent.width; style: KvType.caption; size: 12.5; color: KvTheme.colors.textMuted; wrapMode: Text.Wrap; text: card.group.subtitle }
                                    }
                                }
                                Flow {
                                    id: actions
                                    x: card.wide ? parent.width - width : 58
                                    y: card.wide ? 0 : head.height + 12
                                    width: card.wide ? firstButton.implicitWidth + secondButton.implicitWidth + spacing : parent.width - 58
                                    spacing: 8
                                    PillButton {
                                        id: firstButton
                                        objectName: "missingPrimary"
                                        label: card.group.first
                                        filled: card.group.firstTone === "primary"
                                        outlineFill: KvTheme.colors.hover
                                        actionable: !card.group.busy
                                        onTapped: vm.primary(card.group.key)
                                    }
                                    PillButton {
                                        id: secondButton
                                        objectName: "missingSecondary"
                                        label: card.group.second
                                        filled: false
                                        borderColor: "transparent"
                                        ink: KvTheme.colors.textMuted
                                        actionable: !card.group.busy
                                        onTapped: vm.secondary(card.group.key)
                                    }
                                }
                            }
                            Item { width: 1; height: 12 }
                            Repeater {
                                model: card.group.files
                                FileLine {
                                    required property var modelData
                                    x: 58
                                    width: cardBody.width - 58
                                    text: modelData
                                    badge: card.group.badge
                                    badgeColor: card.tone
                                }
                            }
                            FileLine {
                                visible: card.group.more.length > 0
                                x: 58
                                width: cardBody.width - 58
                                note: true
                                text: card.group.more
                            }
                        }
                    }
                    Item { width: 1; height: 16 }
                }
            }
            Row {
                visible: vm.hiddenText.length > 0
                spacing: 8
                KvText {
                    anchors.verticalCenter: parent.verticalCenter
                    style: KvType.caption
                    size: 12.5
                    color: KvTheme.colors.textMuted
                    text: vm.hiddenText
                }
                PillButton {
                    objectName: "missingShowAll"
                    label: screen.t.missingShowAll
                    filled: false
                    borderColor: "transparent"
                    ink: KvTheme.colors.textMuted
                    onTapped: vm.showAll()
                }
            }
        }
    }

    ConfirmDialog {
        id: removeDialog
        property string key
        anchors.fill: parent
        cancelLabel: screen.t.cancel
        confirmLabel: screen.t.missingRemoveConfirm
        onConfirmed: vm.confirmRemove(key)
        onClosed: vm.cancelRemove(key)
    }
}
