// A failure explained: a tone tile, a title, a message, the technical detail (selectable, in the
// monospaced face, at most three lines) and compact actions ending with the copy action, which
// puts the detail on the clipboard and confirms with a toast when the window has a toast host.
import QtQuick
import Kestova.Design
import Kestova.Views

Rectangle {
    id: root

    property string title
    property string message
    property string detail
    property var actions: []
    property string tone: "danger"  // "danger", "warning", "muted"
    property string copyLabel
    property string copiedMessage

    readonly property color toneColor: tone === "warning" ? KvTheme.colors.warning
                                       : tone === "muted" ? KvTheme.colors.textMuted : KvTheme.colors.danger
    readonly property int toneGlyph: tone === "warning" ? 0xE4E0 : tone === "muted" ? 0xE2CE : 0xE4E2

    function copyDetail() {
        KvViews.copyText(root.detail)
        if (root.copiedMessage.length > 0) KvToasts.show(root, root.copiedMessage)
    }

    implicitWidth: 520
    implicitHeight: row.implicitHeight + 36
    color: KvTheme.colors.surface
    border.width: 1
    border.color: KvTheme.colors.surfaceRaised
    radius: 18

    Row {
        id: row
        x: 18; y: 18
        width: root.width - 36
        spacing: 14

        Rectangle {
            width: 44; height: 44; radius: 12
            color: Qt.rgba(root.toneColor.r, root.toneColor.g, root.toneColor.b, 0.18)
            KvIcon {
                anchors.centerIn: parent
                icon: root.toneGlyph
                size: 22
                color: root.toneColor
            }
        }
        Column {
            width: row.width - 44 - row.spacing
            KvText {
                width: parent.width
                wrapMode: Text.Wrap
                style: KvType.title
                size: 16
                text: root.title
            }
            Item { width: 1; height: 4 }
            KvText {
                width: parent.width
                wrapMode: Text.Wrap
                style: KvType.bodySm
                heightFactor: 1.5
                text: root.message
                color: KvTheme.colors.textSecondary
            }
            Item { width: 1; height: 4; visible: root.detail.length > 0 }
            Item {
                visible: root.detail.length > 0
                width: parent.width
                height: Math.min(detailText.contentHeight, detailText.lineHeightPx * 3)
                clip: true
                TextEdit {
                    id: detailText
                    readonly property real lineHeightPx: Math.ceil(11 * 1.4)
                    width: parent.width
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    text: root.detail
                    font.family: KvType.monoFamily
                    font.pointSize: 11 * 0.75
                    color: KvTheme.colors.textMuted
                    selectionColor: Qt.rgba(KvTheme.accent.r, KvTheme.accent.g, KvTheme.accent.b, 0.3)
                }
            }
            Item { width: 1; height: 12 }
            ActionRow {
                width: parent.width
                compact: true
                centred: false
                gap: 8
                // Without a copy label (nothing technical to copy) the card has no copy action.
                actions: root.copyLabel.length === 0 ? root.actions
                         : root.actions.concat([{ label: root.copyLabel, primary: false, icon: 0,
                                                  onTap: root.copyDetail }])
            }
        }
    }
}
