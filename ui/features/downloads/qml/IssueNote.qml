// The note under the link field: a link error in a red-tinted box (with the "Add https://"
// button when a fix is offered), or a hint on one line with an info icon.
import QtQuick
import Kestova.Design
import Kestova.L10n
import Kestova.Views

Item {
    id: root
    property string message
    property bool blocking: false
    property bool hasFix: false
    signal fix()

    implicitHeight: blocking ? box.height : hint.implicitHeight

    Rectangle {
        id: box
        visible: root.blocking
        width: parent.width
        height: Math.max(row.implicitHeight, fixButton.visible ? fixButton.height : 0) + 20
        radius: 10
        color: Qt.rgba(KvTheme.colors.danger.r, KvTheme.colors.danger.g, KvTheme.colors.danger.b, 0.10)
        border.width: 1
        border.color: Qt.rgba(KvTheme.colors.danger.r, KvTheme.colors.danger.g, KvTheme.colors.danger.b, 0.30)
        Row {
            id: row
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 24 - (fixButton.visible ? fixButton.width + 12 : 0)
            spacing: 10
            KvIcon { icon: KvIcons.regular(0xE4E0); size: 18; color: KvTheme.colors.danger }
            KvText {
                objectName: "issueMessage"
                width: parent.width - 28
                style: KvType.bodySm
                color: KvTheme.colors.text
                wrapMode: Text.WordWrap
                text: root.message
            }
        }
        GetButton {
            id: fixButton
            objectName: "issueFix"
            visible: root.hasFix
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            height: 32
            label: L10n.texts.getAddHttps
            onTriggered: root.fix()
        }
    }
    Row {
        id: hint
        visible: !root.blocking
        width: parent.width
        spacing: 8
        KvIcon { icon: KvIcons.regular(0xE2CE); size: 16; color: KvTheme.accent }
        KvText {
            objectName: "issueHint"
            width: parent.width - 24
            style: KvType.bodySm
            color: KvTheme.colors.textMuted
            wrapMode: Text.WordWrap
            text: root.message
        }
    }
}
