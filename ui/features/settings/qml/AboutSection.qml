import QtQuick
import Kestova.Design
import Kestova.Views
import Kestova.Shell
import Kestova.L10n

Column {
    id: section
    property QtObject model
    readonly property var t: L10n.texts
    readonly property var info: model.about
    property bool showLicences: false
    width: parent ? parent.width : 600
    spacing: 18

    Row {
        spacing: 16
        KestovaLogo { width: 48; height: 48 }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            KvText { style: KvType.title; text: "Kestova Media" }
            KvText { style: KvType.caption; color: KvTheme.colors.textMuted; text: section.t.settingsAboutLine }
        }
    }
    SettingsGroup {
        SettingsRow {
            label: section.t.settingsVersion
            KvText { style: KvType.monoStyle(12.5, 500); text: section.info.version }
        }
        SettingsRow {
            label: section.t.settingsLicense
            KvText { style: KvType.monoStyle(12.5, 500); text: section.info.license }
        }
        SettingsRow {
            label: section.t.settingsComponentLicenses
            description: section.t.settingsComponentLicensesDescription
            SettingsAction { objectName: "licencesAction"; text: section.t.settingsShow; onActivated: section.showLicences = !section.showLicences }
        }
    }
    Column {
        objectName: "licences"
        visible: section.showLicences
        width: parent.width
        spacing: 10
        Repeater {
            model: section.info.licences
            Column {
                id: licenceEntry
                required property var modelData
                objectName: "licence:" + modelData.name
                width: section.width
                spacing: 4
                KvText { style: KvType.labelStrong; text: licenceEntry.modelData.name }
                Rectangle {
                    width: parent.width
                    height: Math.min(licence.implicitHeight + 20, 180)
                    radius: 10
                    color: KvTheme.colors.surface
                    border.color: KvTheme.colors.border
                    clip: true
                    Flickable {
                        anchors.fill: parent
                        anchors.margins: 10
                        contentHeight: licence.implicitHeight
                        clip: true
                        KvText { id: licence; objectName: "licenceText"; width: parent.width; wrapMode: Text.Wrap; style: KvType.monoStyle(11, 400); color: KvTheme.colors.textSecondary; text: licenceEntry.modelData.text }
                    }
                }
            }
        }
    }
    SettingsGroup {
        SettingsRow {
            label: "Kestova"
            description: section.t.settingsMakerDescription
            SettingsAction { text: section.info.makerDomain; onActivated: section.model.openExternal(section.info.makerAddress) }
        }
        SettingsRow {
            label: section.t.settingsDeveloper
            description: section.t.settingsDeveloperCredit
            SettingsAction { text: section.info.developerAddress; onActivated: section.model.openExternal(section.info.developerAddress) }
        }
    }
}
