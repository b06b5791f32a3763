// "/get/torrents": the session switch, a magnet link or .torrent file inspected and its files
// chosen, one card per torrent, and the limits panel. The view model polls the core and runs
// every action.
import QtQuick
import Kestova.Design
import Kestova.L10n
import Kestova.Views
import Kestova.Torrents

Item {
    id: screen
    objectName: "torrentsScreen"
    property var params: ({})
    property var fixed: ({})
    property string location
    readonly property var t: L10n.texts
    readonly property bool wide: width >= 760
    property string removeHash

    TorrentsScreenModel {
        id: page
        onLimitsApplied: KvToasts.show(screen, screen.t.torrentsLimitsApplied)
    }
    RemoveTorrentDialog {
        id: removeDialog
        onConfirmed: page.cardAction(screen.removeHash, "remove")
    }

    // One list: the header parts, a card per torrent (made only while in view), then the
    // empty state and the limits panel.
    ListView {
        id: scroller
        objectName: "torrentsList"
        anchors.fill: parent
        anchors.leftMargin: 32
        anchors.rightMargin: 32
        spacing: 16
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        // No current card: a new list must not scroll the header away.
        currentIndex: -1
        highlightFollowsCurrentItem: false
        keyNavigationEnabled: false
        // A list read from its top stays at its top when the header grows or shrinks (the
        // preview opening, the error box); the list view alone would keep its offset instead.
        property bool atTop: true
        onMovementEnded: atTop = atYBeginning
        model: page.cards
        header: Column {
            id: body
            width: scroller.width
            onHeightChanged: if (scroller.atTop) Qt.callLater(scroller.positionViewAtBeginning)
            topPadding: 24
            bottomPadding: 16
            spacing: 16
            // Header: title and description, the status pill and the session button.
            Item {
                width: parent.width
                height: screen.wide ? Math.max(intro.implicitHeight, controls.height) : intro.implicitHeight + 12 + controls.height
                Column {
                    id: intro
                    width: screen.wide ? parent.width - controls.width - 24 : parent.width
                    spacing: 6
                    KvText { style: KvType.titleLg; text: screen.t.torrentsTitle }
                    KvText {
                        width: parent.width
                        wrapMode: Text.Wrap
                        color: KvTheme.colors.textSecondary
                        text: screen.t.torrentsIntro
                    }
                }
                Row {
                    id: controls
                    x: screen.wide ? parent.width - width : 0
                    y: screen.wide ? 0 : intro.implicitHeight + 12
                    spacing: 12
                    Rectangle {
                        id: pill
                        objectName: "sessionPill"
                        anchors.verticalCenter: parent.verticalCenter
                        height: 30
                        width: pillRow.implicitWidth + 24
                        radius: 15
                        color: page.sharing ? KvTheme.colors.accentSoft : KvTheme.colors.surface
                        border.color: page.sharing ? KvTheme.colors.accentLine : KvTheme.colors.border
                        Accessible.role: Accessible.StaticText
                        Accessible.name: page.statusText
                        Row {
                            id: pillRow
                            anchors.centerIn: parent
                            spacing: 8
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 8; height: 8; radius: 4
                                color: page.sharing ? KvTheme.colors.accent
                                     : page.sessionOn ? KvTheme.colors.play : KvTheme.colors.textMuted
                            }
                            KvText { objectName: "sessionStatus"; style: KvType.label; text: page.statusText }
                        }
                    }
                    TorrentButton {
                        objectName: "sessionButton"
                        anchors.verticalCenter: parent.verticalCenter
                        label: page.sessionOn ? screen.t.torrentsStopAll : screen.t.torrentsEnable
                        icon: KvIcons.regular(0xE3DA)
                        tint: page.sessionOn ? KvTheme.colors.warning : KvTheme.colors.text
                        actionable: !page.busy
                        onTapped: page.toggleSession()
                    }
                }
            }

            // The message of the last failed action.
            Rectangle {
                objectName: "torrentError"
                visible: page.error.length > 0
                width: parent.width
                height: errorText.implicitHeight + 24
                radius: 12
                color: KvTheme.colors.warningSoft
                border.color: KvTheme.colors.warning
                KvText {
                    id: errorText
                    x: 16; y: 12
                    width: parent.width - 32
                    wrapMode: Text.Wrap
                    text: page.error
                }
            }

            // The magnet field and the two ways to add a torrent.
            Row {
                visible: page.sessionOn
                width: parent.width
                spacing: 8
                Rectangle {
                    width: parent.width - inspectButton.width - openButton.width - 16
                    height: 36
                    radius: 10
                    color: KvTheme.colors.surface
                    border.width: magnet.activeFocus ? 2 : 1
                    border.color: magnet.activeFocus ? KvTheme.colors.accent : KvTheme.colors.border
                    TextInput {
                        id: magnet
                        objectName: "magnet"
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        verticalAlignment: TextInput.AlignVCenter
                        clip: true
                        selectByMouse: true
                        color: KvTheme.colors.text
                        selectionColor: KvTheme.colors.accentSoft
                        font.family: KvType.monoFamily
                        font.pixelSize: 13
                        onAccepted: page.inspectMagnet(text)
                    }
                    KvText {
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        visible: magnet.text.length === 0
                        style: KvType.mono
                        color: KvTheme.colors.textFaint
                        text: screen.t.torrentsMagnetHint
                    }
                }
                TorrentButton {
                    id: inspectButton
                    objectName: "inspectButton"
                    primary: true
                    label: page.busy ? screen.t.torrentsWait : screen.t.torrentsInspect
                    actionable: !page.busy && magnet.text.trim().length > 0
                    onTapped: page.inspectMagnet(magnet.text)
                }
                TorrentButton {
                    id: openButton
                    objectName: "openTorrentButton"
                    label: screen.t.torrentsOpenFile
                    icon: KvIcons.regular(0xE61E)
                    actionable: !page.busy
                    onTapped: page.openFile()
                }
            }

            // The torrent being inspected: its files to choose.
            Rectangle {
                objectName: "torrentPreview"
                visible: page.hasPreview
                width: parent.width
                height: visible ? previewColumn.implicitHeight + 32 : 0
                radius: 14
                color: KvTheme.colors.surface
                border.color: KvTheme.colors.accent
                Column {
                    id: previewColumn
                    x: 16; y: 16
                    width: parent.width - 32
                    spacing: 10
                    KvText { width: parent.width; style: KvType.heading; elide: Text.ElideRight; text: page.previewName }
                    KvText { width: parent.width; style: KvType.caption; color: KvTheme.colors.textMuted; wrapMode: Text.Wrap; text: screen.t.torrentsPreviewNote }
                    ListView {
                        id: fileList
                        width: parent.width
                        height: Math.min(256, contentHeight)
                        clip: true
                        interactive: contentHeight > height
                        boundsBehavior: Flickable.StopAtBounds
                        model: page.previewFiles
                        delegate: TorrentCheck {
                            required property var modelData
                            objectName: "previewFile"
                            width: fileList.width
                            value: modelData.selected
                            label: modelData.path
                            trailing: modelData.size
                            onToggled: page.toggleFile(modelData.index)
                        }
                    }
                    TorrentCheck {
                        objectName: "inOrder"
                        width: parent.width
                        value: page.sequential
                        label: screen.t.torrentsInOrder
                        onToggled: (value) => page.sequential = value
                    }
                    Row {
                        spacing: 8
                        TorrentButton {
                            objectName: "startButton"
                            primary: true
                            label: screen.t.torrentsStart
                            actionable: page.canStart
                            onTapped: page.startDownload()
                        }
                        TorrentButton {
                            objectName: "cancelPreview"
                            label: screen.t.torrentsCancel
                            actionable: !page.busy
                            onTapped: page.cancelPreview()
                        }
                    }
                }
            }

        }
        delegate: TorrentCard {
            width: scroller.width
            onAction: (hash, action) => page.cardAction(hash, action)
            onOpenFolder: (folder) => page.openFolder(folder)
            onRemoveAsked: (hash) => { screen.removeHash = hash; removeDialog.open = true }
        }
        footer: Column {
            width: scroller.width
            topPadding: page.torrentCount > 0 ? 16 : 0
            bottomPadding: 24
            spacing: 16
            Rectangle {
                objectName: "torrentsEmpty"
                visible: page.sessionOn && page.torrentCount === 0 && !page.hasPreview
                width: parent.width
                height: 96
                radius: 14
                color: "transparent"
                border.color: KvTheme.colors.border
                KvText {
                    anchors.centerIn: parent
                    color: KvTheme.colors.textMuted
                    text: screen.t.torrentsEmpty
                }
            }

            Loader {
                width: parent.width
                active: page.sessionOn
                sourceComponent: TorrentLimits { model: page; busy: page.busy }
            }
        }
    }
}
