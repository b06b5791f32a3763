// The browser-extension section: accepting links from the extension, the three steps of getting
// started (install, connect, test) and what the extension does and does not read.
import QtQuick
import Kestova.Controls
import Kestova.Design
import Kestova.Views
import Kestova.L10n
import Kestova.Settings

Item {
    id: section
    property QtObject model  // the settings screen's model: opening the extension folder
    readonly property var t: L10n.texts
    width: parent ? parent.width : 600
    height: column.height

    ExtensionSettingsModel {
        id: ext
        onTestEnded: (toast) => KvToasts.show(section, toast)
    }

    function connect(enabled) {
        const toast = ext.connect(enabled)
        if (toast !== "") KvToasts.show(section, toast)
    }

    // A numbered step: a 30 px circle (a check mark once done), the title over its description, the
    // action at the end.
    component Step: Item {
        id: step
        property int number
        property string label
        property string description
        property bool done: false
        default property alias trailing: slot.children
        width: parent ? parent.width : 600
        height: Math.max(stepTexts.height + 28, 64)
        Rectangle {
            x: 18
            anchors.verticalCenter: parent.verticalCenter
            width: 30; height: 30; radius: 15
            color: step.done ? KvTheme.colors.accent : KvTheme.colors.accentSoft
            KvIcon { visible: step.done; anchors.centerIn: parent; icon: KvIcons.regular(0xE182); size: 16; color: KvTheme.onAccent }
            KvText { visible: !step.done; anchors.centerIn: parent; style: KvType.labelStrong; color: KvTheme.colors.accent; text: String(step.number) }
        }
        Column {
            id: stepTexts
            x: 62
            anchors.verticalCenter: parent.verticalCenter
            width: step.width - 62 - 18 - slot.width - 16
            spacing: 3
            KvText { width: parent.width; wrapMode: Text.Wrap; style: KvType.labelStrong; text: step.label }
            KvText { width: parent.width; wrapMode: Text.Wrap; style: KvType.caption; size: 12.5; color: KvTheme.colors.textMuted; text: step.description }
        }
        Item {
            id: slot
            anchors.right: parent.right
            anchors.rightMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            width: childrenRect.width
            height: childrenRect.height
        }
    }

    Column {
        id: column
        width: section.width
        spacing: 18

        KvText { width: parent.width; wrapMode: Text.Wrap; style: KvType.body; color: KvTheme.colors.textSecondary; text: section.t.extensionIntro }
        KvText {
            objectName: "extensionNoBridge"
            visible: !ext.bridgePresent
            width: parent.width; wrapMode: Text.Wrap; style: KvType.body; color: KvTheme.colors.warning
            text: section.t.extensionNoBridge
        }
        SettingsGroup {
            SettingsRow {
                label: section.t.extensionAccept
                description: section.t.extensionAcceptDescription
                KvSwitch {
                    objectName: "extensionSwitch"
                    checked: ext.connected
                    enabled: ext.bridgePresent
                    onToggled: (on) => section.connect(on)
                }
            }
        }
        SettingsGroup {
            title: section.t.extensionGettingStarted
            Step {
                number: 1
                label: section.t.extensionInstall
                description: section.t.extensionInstallDescription
                SettingsAction {
                    objectName: "extensionOpenFolder"
                    text: section.t.extensionOpenFolder
                    enabled: ext.extensionFolder !== ""
                    onActivated: if (section.model) section.model.openExternal(ext.extensionFolder)
                }
            }
            Step {
                objectName: "extensionConnectStep"
                number: 2
                done: ext.connected
                label: section.t.extensionConnectStep
                description: ext.connectText
                SettingsAction {
                    objectName: "extensionConnectAction"
                    text: ext.connected ? section.t.extensionDisconnect : section.t.extensionConnect
                    enabled: ext.bridgePresent
                    onActivated: section.connect(!ext.connected)
                }
            }
            Step {
                objectName: "extensionTestStep"
                number: 3
                done: ext.testPassed
                label: section.t.extensionTestStep
                description: ext.testText
                SettingsAction {
                    objectName: "extensionTestAction"
                    text: section.t.extensionTest
                    enabled: ext.connected
                    onActivated: ext.test()
                }
            }
        }
        KvText { width: parent.width; wrapMode: Text.Wrap; style: KvType.caption; size: 12.5; color: KvTheme.colors.textMuted; text: section.t.extensionClosing }
    }
}
