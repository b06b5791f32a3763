// The waiting view of an analysis: the host and the elapsed seconds, a moving bar, a message that
// changes with time and a tip that changes every 5 seconds. Its clock starts when it is made.
import QtQuick
import Kestova.Design
import Kestova.L10n
import Kestova.Views
import Kestova.Downloads

Item {
    id: root
    objectName: "analysisWaiting"
    property GetAnalysisModel analysis
    readonly property double startedAt: Date.now()
    property int seconds: 0

    implicitHeight: column.implicitHeight

    Timer {
        interval: 1000
        repeat: true
        running: true
        onTriggered: root.seconds = Math.floor((Date.now() - root.startedAt) / 1000)
    }

    Column {
        id: column
        width: parent.width
        spacing: 18
        Row {
            spacing: 14
            Rectangle {
                width: 44
                height: 44
                radius: 22
                color: KvTheme.colors.accentSoft
                KvIcon { anchors.centerIn: parent; icon: KvIcons.regular(0xE20C); size: 22; color: KvTheme.colors.accentText }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                KvText { style: KvType.title; text: L10n.texts.getWaitTitle }
                KvText { objectName: "waitingMeta"; font.family: KvType.mono.font.family; size: 12; color: KvTheme.colors.textMuted; text: root.analysis ? root.analysis.waitingMeta(root.seconds) : "" }
            }
        }
        Progress { width: parent.width; color: KvTheme.accent }
        KvText {
            objectName: "waitingMessage"
            width: parent.width
            height: Math.max(40, implicitHeight)
            style: KvType.body
            color: KvTheme.colors.textSecondary
            wrapMode: Text.WordWrap
            text: root.analysis ? root.analysis.waitingMessage(root.seconds) : ""
        }
        Rectangle {
            width: parent.width
            height: width * 9 / 16
            radius: 12
            color: KvTheme.colors.placeholder
        }
        Rectangle {
            width: parent.width
            height: tip.implicitHeight + 28
            radius: 12
            color: KvTheme.colors.surface
            border.width: 1
            border.color: KvTheme.colors.border
            Row {
                id: tip
                x: 14
                y: 14
                width: parent.width - 28
                spacing: 12
                KvIcon { icon: KvIcons.regular(0xE2DC); size: 20; color: KvTheme.colors.warning }
                Column {
                    width: parent.width - 32
                    spacing: 4
                    KvText { style: KvType.overline; color: KvTheme.colors.textMuted; text: L10n.texts.getTipOverline }
                    KvText { objectName: "waitingTip"; width: parent.width; style: KvType.bodySm; wrapMode: Text.WordWrap; text: root.analysis ? root.analysis.waitingTip(root.seconds) : "" }
                }
            }
        }
    }
}
