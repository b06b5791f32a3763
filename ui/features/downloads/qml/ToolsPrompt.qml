// The media tools prompt: which tools are missing, their versions, licences and sizes, and one
// button that downloads them all, with each tool's progress while the core installs.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Downloads

Rectangle {
    id: root
    objectName: "toolsPrompt"
    property GetAnalysisModel analysis
    readonly property var t: L10n.texts

    ToolsPromptModel { id: vm; analysis: root.analysis }

    height: column.implicitHeight + 48
    radius: 14
    color: KvTheme.colors.surface
    border.width: 1
    border.color: KvTheme.colors.border

    Column {
        id: column
        x: 24
        y: 24
        width: parent.width - 48
        spacing: 16
        Row {
            width: parent.width
            spacing: 14
            Rectangle {
                width: 34
                height: 34
                radius: 8
                color: KvTheme.colors.accentSoft
                KvIcon { anchors.centerIn: parent; icon: KvIcons.regular(0xE20C); size: 18; color: KvTheme.colors.accentText }
            }
            Column {
                width: parent.width - 48
                spacing: 6
                KvText { width: parent.width; style: KvType.heading; wrapMode: Text.WordWrap; text: root.t.getToolsTitle }
                KvText { width: parent.width; style: KvType.bodySm; color: KvTheme.colors.textSecondary; wrapMode: Text.WordWrap; text: root.t.getToolsText }
            }
        }
        Column {
            width: parent.width
            spacing: 10
            Repeater {
                model: vm.lines
                Column {
                    required property var modelData
                    width: column.width
                    spacing: 6
                    Item {
                        width: parent.width
                        height: 22
                        Row {
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            KvText { style: KvType.labelStrong; text: modelData.name }
                            KvText { anchors.baseline: parent.children[0].baseline; style: KvType.caption; color: KvTheme.colors.textMuted; text: modelData.caption }
                        }
                        KvText {
                            objectName: "toolSize_" + modelData.name
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            font.family: KvType.mono.font.family

                            size: 12
                            color: KvTheme.colors.textSecondary
                            text: modelData.size
                        }
                    }
                    Progress { visible: vm.installing; width: parent.width; color: KvTheme.accent; value: modelData.fraction }
                }
            }
        }
        KvText { objectName: "toolsError"; visible: vm.installError.length > 0; width: parent.width; style: KvType.bodySm; color: KvTheme.colors.danger; wrapMode: Text.WordWrap; text: vm.installError }
        Row {
            anchors.right: parent.right
            spacing: 10
            GetButton { objectName: "toolsNotNow"; height: 36; label: root.t.getNotNow; actionable: !vm.installing; onTriggered: vm.notNow() }
            GetButton { objectName: "toolsInstall"; height: 36; primary: true; icon: KvIcons.regular(0xE20C); label: vm.buttonLabel; actionable: !vm.installing; onTriggered: vm.install() }
        }
    }
}
