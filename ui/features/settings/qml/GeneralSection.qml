import QtQuick
import Kestova.L10n

SettingsGroup {
    id: section
    property QtObject model
    readonly property var t: L10n.texts
    visible: model.appearance.theme !== undefined
    SettingsRow {
        label: section.t.settingsLanguage
        description: section.t.settingsLanguageDescription
        SettingsMenu {
            objectName: "languageMenu"
            label: section.t.settingsLanguage
            choices: section.model.choices.language
            value: section.model.appearance.language
            onChosen: (v) => section.model.setAppearance("language", v)
        }
    }
    SettingsRow {
        label: section.t.settingsTour
        description: section.t.settingsTourDescription
        SettingsAction { text: section.t.settingsTourStart; onActivated: section.model.startTour() }
    }
}
