// No downloadable media behind the link: the explanation, the reason when there is one, and a
// retry.
import QtQuick
import Kestova.Design
import Kestova.L10n
import Kestova.Views

Item {
    id: root
    objectName: "analysisNoMedia"
    property string reason
    property string explanation: L10n.texts.getNoMediaText
    signal retry()

    width: parent ? parent.width : 460
    implicitHeight: column.implicitHeight + 120

    Column {
        id: column
        y: 60
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, 460)
        spacing: 12
        KvIcon { anchors.horizontalCenter: parent.horizontalCenter; icon: KvIcons.regular(0xE4E0); size: 40; color: KvTheme.colors.warning }
        KvText { width: parent.width; horizontalAlignment: Text.AlignHCenter; style: KvType.title; wrapMode: Text.WordWrap; text: L10n.texts.getNoMediaTitle }
        KvText { width: parent.width; horizontalAlignment: Text.AlignHCenter; style: KvType.bodySm; color: KvTheme.colors.textSecondary; wrapMode: Text.WordWrap; textFormat: Text.PlainText; text: root.explanation }
        KvText {
            objectName: "noMediaReason"
            visible: root.reason.length > 0
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            style: KvType.bodySm
            color: KvTheme.colors.textMuted
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: root.reason
        }
        Item { width: 1; height: 4 }
        GetButton {
            objectName: "noMediaRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            height: 36
            label: L10n.texts.getTryAgain
            onTriggered: root.retry()
        }
    }
}
