// Route "/get": one link field (typed, pasted or fixed by a suggestion) that opens the analysis,
// quick tiles to the other ways in, and the "Continue" and "Recently downloaded" sections. Below
// 600 px the phone layout. GetHomeModel decides; this file lays out.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Shell
import Kestova.Downloads

Item {
    id: screen
    objectName: "getHomeScreen"
    property var params: ({})
    property var fixed: ({})
    property string location

    readonly property var t: L10n.texts
    readonly property bool compact: width < 600
    readonly property real side: compact ? 16 : 32
    readonly property color fieldBorder: !vm.hasIssue ? KvTheme.colors.border
                                       : vm.issueBlocking ? Qt.rgba(KvTheme.colors.danger.r, KvTheme.colors.danger.g, KvTheme.colors.danger.b, 0.6)
                                       : KvTheme.accent

    GetHomeModel {
        id: vm
        host: screen
        onFieldTextRequested: text => field.text = text
        onFocusRequested: field.forceActiveFocus()
    }

    function submit(tab) { vm.submit(field.text, tab || "video") }

    // The one link field, moved into the layout that shows.
    TextInput {
        id: field
        objectName: "get-link"
        parent: screen.compact ? phoneFieldSlot : deskFieldSlot
        anchors.fill: parent
        verticalAlignment: TextInput.AlignVCenter
        clip: true
        selectByMouse: true
        color: KvTheme.colors.text
        selectionColor: KvTheme.colors.accentSoft
        font.family: KvType.mono.font.family
        font.pixelSize: 14
        inputMethodHints: screen.compact ? (Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase) : Qt.ImhNoPredictiveText
        onTextEdited: vm.typed()
        onAccepted: screen.submit("video")
        KvText {
            anchors.verticalCenter: parent.verticalCenter
            visible: field.text.length === 0
            font.family: KvType.mono.font.family
            size: 14
            color: KvTheme.colors.textFaint
            text: "https://"
        }
    }

    Flickable {
        id: page
        anchors.fill: parent
        contentWidth: width
        contentHeight: (screen.compact ? phone.implicitHeight : desk.implicitHeight) + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        // ---------------------------------------------------------------- desktop
        Column {
            id: desk
            visible: !screen.compact
            x: screen.side
            y: 28
            width: page.width - 2 * screen.side
            spacing: 24

            Column {
                width: parent.width
                spacing: 4
                KvText { style: KvType.display; text: screen.t.getHomeTitle }
                KvText { width: parent.width; style: KvType.bodySm; color: KvTheme.colors.textMuted; wrapMode: Text.WordWrap; text: screen.t.getHomeSubtitle }
            }

            Rectangle {
                id: linkCard
                width: parent.width
                height: cardColumn.implicitHeight + 40
                radius: 14
                color: KvTheme.colors.surface
                border.width: 1
                border.color: KvTheme.colors.border
                TourTarget.spot: "getLink"
                TourTarget.active: !screen.compact

                Column {
                    id: cardColumn
                    x: 20
                    y: 20
                    width: parent.width - 40
                    spacing: 12
                    Row {
                        width: parent.width
                        spacing: 12
                        Rectangle {
                            width: parent.width - analyze.width - 12
                            height: 48
                            radius: 10
                            color: KvTheme.colors.background
                            border.width: 1
                            border.color: screen.fieldBorder
                            KvIcon {
                                id: deskLinkIcon
                                x: 14
                                anchors.verticalCenter: parent.verticalCenter
                                icon: KvIcons.regular(0xE2E2)
                                size: 18
                                color: vm.hasIssue && vm.issueBlocking ? KvTheme.colors.danger : KvTheme.colors.textMuted
                            }
                            Item {
                                id: deskFieldSlot
                                anchors.left: deskLinkIcon.right
                                anchors.leftMargin: 10
                                anchors.right: deskPaste.left
                                anchors.rightMargin: 10
                                anchors.top: parent.top
                                anchors.bottom: parent.bottom
                            }
                            GetButton {
                                id: deskPaste
                                objectName: "getPaste"
                                anchors.right: parent.right
                                anchors.rightMargin: 9
                                anchors.verticalCenter: parent.verticalCenter
                                height: 30
                                label: screen.t.getPaste
                                icon: KvIcons.regular(0xE198)
                                onTriggered: vm.paste()
                            }
                        }
                        GetButton {
                            id: analyze
                            objectName: "getAnalyze"
                            height: 48
                            width: Math.max(implicitWidth, 132)
                            primary: true
                            label: screen.t.getAnalyze
                            onTriggered: screen.submit("video")
                        }
                    }
                    IssueNote {
                        width: parent.width
                        visible: vm.hasIssue
                        message: vm.issueMessage
                        blocking: vm.issueBlocking
                        hasFix: vm.issueHasFix
                        onFix: vm.applyFix()
                    }
                    Row {
                        spacing: 8
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: keyCap.implicitWidth + 12
                            height: 22
                            radius: 5
                            color: KvTheme.colors.surfaceRaised
                            border.width: 1
                            border.color: KvTheme.colors.border
                            KvText { id: keyCap; anchors.centerIn: parent; font.family: KvType.mono.font.family; size: 11; color: KvTheme.colors.textSecondary; text: "Ctrl V" }
                        }
                        KvText { anchors.verticalCenter: parent.verticalCenter; style: KvType.caption; color: KvTheme.colors.textMuted; text: screen.t.getPasteHint }
                        Item { width: 8; height: 1; visible: vm.extensionConnected }
                        KvIcon { anchors.verticalCenter: parent.verticalCenter; visible: vm.extensionConnected; icon: KvIcons.regular(0xE946); size: 14; color: KvTheme.colors.textMuted }
                        KvText { anchors.verticalCenter: parent.verticalCenter; visible: vm.extensionConnected; style: KvType.caption; color: KvTheme.colors.textMuted; text: screen.t.getExtensionHint }
                    }
                }
            }

            Flow {
                id: tiles
                width: parent.width
                spacing: 14
                readonly property real tileWidth: vm.tileWidth(width)
                Quick { width: tiles.tileWidth; objectName: "tileAudio"; icon: KvIcons.regular(0xE33C); title: screen.t.getAudioOnly; subtitle: screen.t.getAudioOnlySub; onTriggered: screen.submit("audio") }
                Quick { width: tiles.tileWidth; objectName: "tilePlaylist"; icon: KvIcons.regular(0xE2F2); title: screen.t.getPlaylist; subtitle: screen.t.getPlaylistSub; onTriggered: screen.submit("playlist") }
                Quick { width: tiles.tileWidth; objectName: "tileBatch"; icon: KvIcons.regular(0xE466); title: screen.t.getBatch; subtitle: screen.t.getBatchSub; onTriggered: vm.go("/get/batch") }
                Quick { width: tiles.tileWidth; objectName: "tileTorrent"; icon: KvIcons.regular(0xE682); title: screen.t.getTorrent; subtitle: screen.t.getTorrentSub; onTriggered: vm.go("/get/torrents") }
            }

            Grid {
                id: sections
                width: parent.width
                readonly property bool sideBySide: width >= 1332
                columns: sideBySide ? 2 : 1
                columnSpacing: 28
                rowSpacing: 28
                ContinueSection {
                    width: sections.sideBySide ? (sections.width - 28) * 125 / 225 : sections.width
                    items: vm.resume
                    onOpen: index => vm.openResume(index)
                    onLibrary: vm.go("/listen")
                }
                RecentSection {
                    width: sections.sideBySide ? (sections.width - 28) * 100 / 225 : sections.width
                    entries: vm.recent
                    onPlay: index => vm.playRecent(index)
                    onHistory: vm.go("/get/downloads?tab=done")
                }
            }
        }

        // ---------------------------------------------------------------- phone
        Column {
            id: phone
            visible: screen.compact
            x: screen.side
            y: 20
            width: page.width - 2 * screen.side
            spacing: 18

            KvText { style: KvType.display; text: screen.t.getPhoneTitle }

            Rectangle {
                width: parent.width
                height: phoneCard.implicitHeight + 32
                radius: 18
                color: KvTheme.colors.surface
                border.width: 1
                border.color: KvTheme.colors.border
                Column {
                    id: phoneCard
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 12
                    KvText { style: KvType.labelStrong; text: screen.t.getPhonePaste }
                    Rectangle {
                        width: parent.width
                        height: 52
                        radius: 12
                        color: KvTheme.colors.background
                        border.width: 1
                        border.color: screen.fieldBorder
                        Item {
                            anchors.fill: parent
                            TourTarget.spot: "getLink"
                            TourTarget.active: screen.compact
                            KvIcon {
                                id: phoneLinkIcon
                                x: 14
                                anchors.verticalCenter: parent.verticalCenter
                                icon: KvIcons.regular(0xE2E2)
                                size: 18
                                color: vm.hasIssue && vm.issueBlocking ? KvTheme.colors.danger : KvTheme.colors.textMuted
                            }
                            Item {
                                id: phoneFieldSlot
                                anchors.left: phoneLinkIcon.right
                                anchors.leftMargin: 10
                                anchors.right: phonePaste.left
                                anchors.rightMargin: 8
                                anchors.top: parent.top
                                anchors.bottom: parent.bottom
                            }
                            GetButton {
                                id: phonePaste
                                anchors.right: parent.right
                                anchors.rightMargin: 6
                                anchors.verticalCenter: parent.verticalCenter
                                height: 40
                                label: screen.t.getPaste
                                onTriggered: vm.paste()
                            }
                        }
                    }
                    IssueNote {
                        width: parent.width
                        visible: vm.hasIssue
                        message: vm.issueMessage
                        blocking: vm.issueBlocking
                        hasFix: vm.issueHasFix
                        onFix: vm.applyFix()
                    }
                    PillButton { width: parent.width; size: "phone"; label: screen.t.getPhoneAnalyze; onTapped: screen.submit("video") }
                    KvText { width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.WordWrap; style: KvType.caption; color: KvTheme.colors.textMuted; text: screen.t.getPhoneShare }
                }
            }

            Row {
                id: phoneTiles
                width: parent.width
                spacing: 10
                readonly property real tileWidth: (width - 30) / 4
                Repeater {
                    model: [
                        { icon: 0xE33C, label: screen.t.getAudioOnly, tab: "audio" },
                        { icon: 0xE2F2, label: screen.t.getPlaylist, tab: "playlist" },
                        { icon: 0xE288, label: screen.t.getBrowser, to: "/get/browser" },
                        { icon: 0xE20C, label: screen.t.getDownloads, to: "/get/downloads" }
                    ]
                    Pressable {
                        required property var modelData
                        width: phoneTiles.tileWidth
                        height: 52 + 8 + 18
                        radius: 14
                        semanticLabel: modelData.label
                        onTapped: modelData.to ? vm.go(modelData.to) : screen.submit(modelData.tab)
                        Rectangle {
                            width: parent.width
                            height: 52
                            radius: 14
                            color: KvTheme.colors.surface
                            border.width: 1
                            border.color: KvTheme.colors.border
                            KvIcon { anchors.centerIn: parent; icon: KvIcons.regular(parent.parent.modelData.icon); size: 22; color: KvTheme.colors.accentText }
                        }
                        KvText {
                            y: 60
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            style: KvType.caption
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            text: parent.modelData.label
                        }
                    }
                }
            }

            Pressable {
                id: downloadsCard
                visible: vm.card.shown === true
                width: parent.width
                height: visible ? 104 : 0
                radius: 16
                semanticLabel: screen.t.getDownloads
                onTapped: vm.go("/get/downloads")
                Rectangle { anchors.fill: parent; radius: 16; color: KvTheme.colors.surface; border.width: 1; border.color: KvTheme.colors.border }
                Column {
                    x: 16
                    y: 14
                    width: parent.width - 32
                    spacing: 6
                    Row {
                        width: parent.width
                        KvText { width: parent.width - speed.width; style: KvType.caption; color: KvTheme.colors.textMuted; elide: Text.ElideRight; text: vm.card.counts || "" }
                        KvText { id: speed; style: KvType.captionStrong; color: KvTheme.accent; text: vm.card.speed || "" }
                    }
                    Row {
                        width: parent.width
                        KvText { width: parent.width - pct.width - 8; style: KvType.labelStrong; elide: Text.ElideRight; maximumLineCount: 1; text: vm.card.title || "" }
                        KvText { id: pct; font.family: KvType.mono.font.family; size: 12; color: KvTheme.colors.textSecondary; text: vm.card.percentText || "" }
                    }
                    Item { width: 1; height: 4 }
                    Progress {
                        width: parent.width
                        height: 6
                        value: vm.card.fraction !== undefined ? vm.card.fraction : NaN
                        color: KvTheme.accent
                    }
                }
            }

            RecentSection {
                width: parent.width
                entries: vm.recent
                onPlay: index => vm.playRecent(index)
                onHistory: vm.go("/get/downloads?tab=done")
            }
        }
    }
}
