// The "Online listening" settings group (in the playback settings section): nothing until the
// online settings are loaded; each row saves its one field.
import QtQuick
import Kestova.Controls
import Kestova.L10n
import Kestova.Online
import Kestova.Settings

SettingsGroup {
    id: group
    readonly property var t: L10n.texts
    // A property, not a child: the group's children are its rows.
    readonly property OnlineSettingsModel vm: OnlineSettingsModel {}
    visible: vm.loaded
    title: t.onlineListening

    SettingsRow {
        label: group.t.onlineAutoObtain
        KvSwitch {
            objectName: "autoObtainSwitch"
            semanticLabel: group.t.onlineAutoObtain
            checked: vm.autoObtain
            onToggled: (on) => vm.set("autoObtain", on)
        }
    }
    SettingsRow {
        visible: vm.wifiShown
        height: visible ? implicitHeight : 0
        label: group.t.onlineWifiOnly
        KvSwitch {
            semanticLabel: group.t.onlineWifiOnly
            checked: vm.wifiOnly
            actionable: vm.autoObtain
            opacity: vm.autoObtain ? 1 : 0.4
            onToggled: (on) => vm.set("wifiOnly", on)
        }
    }
    SettingsRow {
        label: group.t.onlineLookUpLyrics
        KvSwitch {
            semanticLabel: group.t.onlineLookUpLyrics
            checked: vm.onlineLyrics
            onToggled: (on) => vm.set("onlineLyrics", on)
        }
    }
    SettingsRow {
        label: group.t.onlineGetFormat
        SettingsMenu {
            objectName: "getFormatMenu"
            label: group.t.onlineGetFormat
            choices: vm.formatChoices
            value: vm.format
            onChosen: (v) => vm.set("format", v)
        }
    }
}
