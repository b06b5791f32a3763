// The live downloads card of the Get space (expanded sidebar): what runs, a progress line and
// the queue; a tap opens the downloads.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Shell

Pressable {
    id: card
    objectName: "downloadsCard"
    property var summary: ({})
    property QtObject router

    readonly property string title: summary.title === "downloading"
                                    ? L10n.texts.fill("downloadsRunning", { count: String(summary.running) })
                                  : summary.title === "pausedOffline" ? L10n.texts.downloadsPausedOffline
                                  : summary.title === "waitingRetry" ? L10n.texts.downloadsWaitingRetry
                                  : summary.title === "allPaused" ? L10n.texts.downloadsAllPaused
                                  : L10n.texts.downloadsNone

    implicitHeight: 74
    radius: 18
    pressScale: 0.97
    semanticLabel: title
    onTapped: if (router) router.go("/get/downloads")

    Rectangle {
        anchors.fill: parent
        radius: 18
        color: KvTheme.colors.surface
        border.width: 1
        border.color: KvTheme.colors.border
    }
    Column {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 8
        Item {
            width: parent.width
            height: titleText.implicitHeight
            Text {
                id: titleText
                anchors.left: parent.left
                anchors.right: speed.visible ? speed.left : parent.right
                anchors.rightMargin: speed.visible ? 8 : 0
                text: card.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: KvType.family
                font.pixelSize: 12
                font.weight: Font.Bold
                color: KvTheme.colors.text
            }
            Text {
                id: speed
                visible: card.summary.title === "downloading"
                anchors.right: parent.right
                text: ShellResources.speed(L10n.language, card.summary.speed || 0)
                textFormat: Text.PlainText
                font.family: KvType.monoFamily
                font.pixelSize: 12
                color: KvTheme.colors.accentText
            }
        }
        Rectangle {
            width: parent.width
            height: 3
            radius: 1.5
            color: KvTheme.colors.border
            Rectangle {
                width: parent.width * Math.max(0, Math.min(1, card.summary.progress || 0))
                height: parent.height
                radius: 1.5
                color: KvTheme.accent
            }
        }
        Text {
            text: L10n.texts.fill("downloadsQueued", { count: String(card.summary.queued || 0) })
            textFormat: Text.PlainText
            font.family: KvType.family
            font.pointSize: 11.5 * 0.75
            font.weight: KvType.caption.weight
            color: KvTheme.colors.textMuted
        }
    }
}
