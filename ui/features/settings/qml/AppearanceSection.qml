import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views
import Kestova.L10n

Column {
    id: section
    property QtObject model
    readonly property var t: L10n.texts
    readonly property var a: model.appearance
    visible: a.theme !== undefined
    width: parent ? parent.width : 600
    spacing: 14

    KvText { style: KvType.heading; text: section.t.settingsTheme }
    PillSegment {
        objectName: "themeSegment"
        options: [{ value: "dark", label: section.t.settingsThemeDark },
                  { value: "light", label: section.t.settingsThemeLight },
                  { value: "system", label: section.t.settingsThemeSystem }]
        selected: section.a.theme
        onChanged: (v) => section.model.setAppearance("theme", v)
    }
    Item { width: 1; height: 4 }
    KvText { style: KvType.heading; text: section.t.settingsPlayColor }
    Row {
        spacing: 18
        Repeater {
            model: [{ name: "coral", text: section.t.settingsColorCoral }, { name: "rose", text: section.t.settingsColorRose },
                    { name: "amber", text: section.t.settingsColorAmber }, { name: "blue", text: section.t.settingsColorBlue }]
            Pressable {
                required property var modelData
                readonly property bool current: section.a.playColor === modelData.name
                width: 64; height: 72
                semanticLabel: modelData.text
                selected: current
                Accessible.selected: current
                onTapped: section.model.setAppearance("playColor", modelData.name)
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 50; height: 50; radius: 25
                    color: "transparent"
                    border.width: parent.current ? 2 : 0
                    border.color: KvTheme.colors.text
                    Rectangle { anchors.centerIn: parent; width: 44; height: 44; radius: 22; color: KvTheme.swatch(parent.parent.modelData.name) }
                }
                KvText { anchors.bottom: parent.bottom; anchors.horizontalCenter: parent.horizontalCenter; style: KvType.caption; text: parent.modelData.text }
            }
        }
    }
    Item { width: 1; height: 4 }
    SettingsGroup {
        SettingsRow {
            label: section.t.settingsDensity
            description: section.t.settingsDensityDescription
            SettingsMenu { label: section.t.settingsDensity; choices: section.model.choices.density; value: section.a.density
                           onChosen: (v) => section.model.setAppearance("density", v) }
        }
        SettingsRow {
            label: section.t.settingsTextSize
            description: section.t.settingsTextSizeDescription
            SettingsMenu { label: section.t.settingsTextSize; choices: section.model.choices.textScale; value: section.a.textScale
                           onChosen: (v) => section.model.setAppearance("textScale", v) }
        }
        SettingsRow {
            label: section.t.settingsReduceMotion
            description: section.t.settingsReduceMotionDescription
            KvSwitch { semanticLabel: section.t.settingsReduceMotion; checked: section.a.reduceMotion === true
                       onToggled: (on) => section.model.setAppearance("reduceMotion", on) }
        }
        SettingsRow {
            label: section.t.settingsReduceTransparency
            description: section.t.settingsReduceTransparencyDescription
            KvSwitch { semanticLabel: section.t.settingsReduceTransparency; checked: section.a.reduceTransparency === true
                       onToggled: (on) => section.model.setAppearance("reduceTransparency", on) }
        }
        SettingsRow {
            label: section.t.settingsCoverBackdrop
            description: section.t.settingsCoverBackdropDescription
            KvSwitch { semanticLabel: section.t.settingsCoverBackdrop; checked: section.a.coverBackdrop === true
                       onToggled: (on) => section.model.setAppearance("coverBackdrop", on) }
        }
    }
}
