// "/get/batch": up to 50 pasted links, each checked as the typing stops, then analysed two at a
// time and queued with one format for the whole batch. GetBatchModel decides.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views
import Kestova.L10n
import Kestova.Library
import Kestova.Downloads

Item {
    id: screen
    objectName: "getBatchScreen"
    property var params: ({})
    property var fixed: ({})
    property string location

    readonly property var t: L10n.texts
    readonly property bool compact: width < 600

    GetBatchModel { id: vm; host: screen }

    // One link's row: state icon, number, title or link, message, and "Try again" for a failed one.
    component LinkRow: Item {
        id: row
        required property var modelData
        readonly property string state_: modelData.state
        readonly property color tone: state_ === "invalid" ? KvTheme.colors.warning
                                    : state_ === "failed" ? KvTheme.colors.danger
                                    : state_ === "added" ? KvTheme.colors.accentText
                                    : KvTheme.colors.textMuted
        width: parent ? parent.width : 600
        height: screen.compact && modelData.message !== "" ? 58 : 44
        Accessible.role: Accessible.ListItem
        Accessible.name: modelData.url + ", " + modelData.message
        KvIcon {
            id: stateIcon
            x: 14
            y: 14
            size: 16
            icon: KvIcons.regular(row.state_ === "invalid" ? 0xE4E0 : row.state_ === "ready" ? 0xE2E2
                                : row.state_ === "analyzing" ? 0xEB44 : row.state_ === "added" ? 0xE184 : 0xE4F8)
            color: row.state_ === "invalid" ? KvTheme.colors.warning : row.state_ === "ready" ? KvTheme.colors.textFaint
                 : row.state_ === "failed" ? KvTheme.colors.danger : KvTheme.colors.accent
        }
        KvText {
            id: number
            x: 40
            y: 13
            width: 26
            style: KvType.mono
            size: 12
            color: KvTheme.colors.textMuted
            text: String(row.modelData.number)
        }
        KvText {
            id: name
            x: 70
            y: 12
            width: row.width - x - 14 - (screen.compact ? 0 : side.width + 12) - (retry.visible ? retry.width + 10 : 0)
            style: row.modelData.title !== "" ? KvType.body : KvType.mono
            size: row.modelData.title !== "" ? 14 : 12.5
            elide: Text.ElideRight
            maximumLineCount: 1
            text: row.modelData.title !== "" ? row.modelData.title : row.modelData.url
        }
        KvText {
            id: side
            objectName: "linkMessage"
            x: screen.compact ? 70 : row.width - 14 - (retry.visible ? retry.width + 10 : 0) - width
            y: screen.compact ? 34 : 13
            width: screen.compact ? row.width - 84 : Math.min(320, implicitWidth)
            visible: text !== ""
            style: KvType.caption
            color: row.tone
            elide: Text.ElideRight
            maximumLineCount: 1
            text: row.modelData.message
            Pressable {
                anchors.fill: parent
                pressScale: 1
                cursorShape: Qt.ArrowCursor
                semanticLabel: row.modelData.message
                tooltip: row.modelData.detail
            }
        }
        PillButton {
            id: retry
            objectName: "linkRetry"
            visible: row.modelData.retry
            anchors.right: parent.right
            anchors.rightMargin: 10
            y: 6
            implicitHeight: 30
            filled: false
            label: screen.t.batchTryAgain
            onTapped: vm.retry(row.modelData.id)
        }
    }

    component KindTab: Pressable {
        id: tab
        property string kind
        property string label
        readonly property bool current: vm.kind === kind
        width: tabText.implicitWidth + 8
        height: 34
        enabled: !vm.busy
        opacity: enabled ? 1 : 0.5
        semanticLabel: label
        selected: current
        onTapped: vm.kind = kind
        KvText {
            id: tabText
            anchors.centerIn: parent
            style: tab.current ? KvType.labelStrong : KvType.label
            color: tab.current ? KvTheme.colors.text : KvTheme.colors.textSecondary
            text: tab.label
        }
        Rectangle { visible: tab.current; anchors.bottom: parent.bottom; width: parent.width; height: 2; radius: 1; color: KvTheme.colors.accent }
    }

    Scroll {
        id: page
        anchors.fill: parent
        anchors.bottomMargin: bar.height
        showBack: true
        Column {
            id: content
            width: Math.min(980, page.width - 2 * page.side)
            spacing: 18

            Column {
                width: parent.width
                spacing: 4
                KvText { style: KvType.display; text: screen.t.batchTitle }
                KvText { width: parent.width; wrapMode: Text.Wrap; style: KvType.bodySm; color: KvTheme.colors.textMuted; text: screen.t.batchIntro }
            }

            Rectangle {
                width: parent.width
                height: fieldBox.height + 64
                radius: 16
                color: KvTheme.colors.surface
                border.color: KvTheme.colors.border
                Rectangle {
                    id: fieldBox
                    x: 14; y: 14
                    width: parent.width - 28
                    height: (screen.compact ? 8 : 10) * 20 + 20
                    radius: 10
                    color: KvTheme.colors.background
                    border.color: field.activeFocus ? KvTheme.colors.accent : KvTheme.colors.border
                    Flickable {
                        id: fieldFlick
                        anchors.fill: parent
                        anchors.margins: 10
                        contentHeight: field.implicitHeight
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        TextEdit {
                            id: field
                            objectName: "batchField"
                            width: fieldFlick.width
                            height: Math.max(implicitHeight, fieldFlick.height)
                            textFormat: TextEdit.PlainText
                            wrapMode: TextEdit.WrapAnywhere
                            selectByMouse: true
                            enabled: !vm.busy
                            color: KvTheme.colors.text
                            font.family: KvType.monoFamily
                            font.pixelSize: 13
                            onTextChanged: vm.edited(text)
                            onCursorRectangleChanged: {
                                if (cursorRectangle.y < fieldFlick.contentY) fieldFlick.contentY = cursorRectangle.y
                                else if (cursorRectangle.y + cursorRectangle.height > fieldFlick.contentY + fieldFlick.height)
                                    fieldFlick.contentY = cursorRectangle.y + cursorRectangle.height - fieldFlick.height
                            }
                        }
                        KvText {
                            visible: field.text.length === 0
                            style: KvType.mono
                            size: 13
                            color: KvTheme.colors.textFaint
                            text: "https://…\nhttps://…"
                        }
                    }
                }
                Row {
                    x: 14
                    anchors.top: fieldBox.bottom
                    anchors.topMargin: 10
                    spacing: 8
                    PillButton {
                        objectName: "batchPaste"
                        implicitHeight: 32
                        filled: false
                        label: screen.t.batchPaste
                        actionable: !vm.busy
                        onTapped: { field.text = vm.paste(field.text); field.forceActiveFocus(); field.cursorPosition = field.length }
                    }
                    PillButton {
                        objectName: "batchClear"
                        implicitHeight: 32
                        filled: false
                        label: screen.t.batchClear
                        actionable: !vm.busy && field.text.length > 0
                        onTapped: field.text = ""
                    }
                }
                KvText {
                    objectName: "batchTooMany"
                    visible: vm.tooMany
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.top: fieldBox.bottom
                    anchors.topMargin: 16
                    style: KvType.caption
                    color: KvTheme.colors.warning
                    text: screen.t.batchTooMany
                }
            }

            Column {
                width: parent.width
                spacing: 12
                Row {
                    spacing: 18
                    KindTab { objectName: "batchKindVideo"; kind: "video"; label: screen.t.batchVideo }
                    KindTab { objectName: "batchKindAudio"; kind: "audio"; label: screen.t.batchAudioOnly }
                }
                KvText { style: KvType.overline; color: KvTheme.colors.textMuted; text: screen.t.batchQualityHeading.toUpperCase() }
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: vm.chips
                        QualityChip {
                            required property var modelData
                            objectName: "batchChip:" + modelData.id
                            label: modelData.label
                            badge: modelData.badge
                            chosen: modelData.selected
                            onTapped: vm.pick(modelData.id)
                        }
                    }
                }
                KvText { width: parent.width; wrapMode: Text.Wrap; style: KvType.caption; color: KvTheme.colors.textMuted; text: screen.t.batchCaption }
                KvText {
                    visible: vm.ffmpegMissing
                    width: parent.width
                    wrapMode: Text.Wrap
                    style: KvType.caption
                    color: KvTheme.colors.warning
                    text: screen.t.batchFfmpegWarning
                }
            }

            Column {
                width: parent.width
                spacing: 10
                KvText { objectName: "batchHeader"; style: KvType.labelStrong; text: vm.linksHeader }
                Rectangle {
                    width: parent.width
                    height: vm.links.length > 0 ? rows.height : 72
                    radius: 14
                    color: KvTheme.colors.surface
                    border.color: KvTheme.colors.border
                    KvText {
                        visible: vm.links.length === 0
                        anchors.centerIn: parent
                        style: KvType.bodySm
                        color: KvTheme.colors.textMuted
                        text: screen.t.batchEmpty
                    }
                    Column {
                        id: rows
                        width: parent.width
                        Repeater {
                            model: vm.links
                            LinkRow {}
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        id: bar
        anchors.bottom: parent.bottom
        width: parent.width
        height: 68
        color: KvTheme.colors.chrome
        Rectangle { width: parent.width; height: 1; color: KvTheme.colors.divider }
        Item {
            visible: !screen.compact
            x: page.side
            width: Math.min(980, parent.width - 2 * page.side)
            height: parent.height
            KvIcon { id: folderIcon; anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.regular(0xE24A); size: 18; color: KvTheme.colors.textMuted }
            KvText {
                id: folderText
                objectName: "batchFolder"
                x: 28
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width - x - change.width - startButton.width - 40)
                style: KvType.mono
                size: 12
                color: KvTheme.colors.textSecondary
                elide: Text.ElideMiddle
                maximumLineCount: 1
                text: vm.downloadDir
                Pressable { anchors.fill: parent; pressScale: 1; cursorShape: Qt.ArrowCursor; semanticLabel: vm.downloadDir; tooltip: vm.downloadDir }
            }
            PillButton {
                id: change
                objectName: "batchChangeFolder"
                x: folderText.x + folderText.width + 12
                anchors.verticalCenter: parent.verticalCenter
                implicitHeight: 32
                filled: false
                label: screen.t.batchChange
                onTapped: vm.changeFolder()
            }
            PillButton {
                id: startButton
                objectName: "batchStart"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                icon: KvIcons.regular(0xE20A)
                label: vm.startLabel
                actionable: vm.canStart
                onTapped: vm.start()
            }
        }
        PillButton {
            objectName: "batchStartCompact"
            visible: screen.compact
            x: 16
            width: parent.width - 32
            anchors.verticalCenter: parent.verticalCenter
            icon: KvIcons.regular(0xE20A)
            label: vm.startLabel
            actionable: vm.canStart
            onTapped: vm.start()
        }
    }
}
