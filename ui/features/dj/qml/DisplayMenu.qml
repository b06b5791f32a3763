// The display menu of the status bar: "DISPLAY ▾" opens two ticked entries, the wave strip and
// the spinning decks; choosing one flips it (kept with the mixer's preferences).
import QtQuick
import Kestova.Controls
import Kestova.Design
import Kestova.Dj

Pressable {
    id: button
    objectName: "djDisplayMenu"

    property DjScreenModel vm
    readonly property var t: vm ? vm.texts : ({})

    width: face.implicitWidth + 12
    height: 18
    radius: 2
    hoverColor: "#262626"
    tooltip: t.displayTooltip || ""
    semanticLabel: t.displayTooltip || ""
    onTapped: menu.open = !menu.open

    DjText {
        id: face
        anchors.centerIn: parent
        djStyle: DjPro.mono(10, { c: "#a8a8a8" })
        text: button.t.displayFace || ""
    }

    OverlayPopup {
        id: menu
        anchorItem: button
        alignRight: true
        popupWidth: 220
        framed: false
        onDismissed: open = false
        Rectangle {
            width: 220
            height: entries.height + 8
            radius: 4
            color: "#1c1c1c"
            border.color: "#333333"
            Column {
                id: entries
                y: 4
                width: parent.width
                Repeater {
                    model: [
                        { value: "waves", label: button.t.displayWaves || "", ticked: button.vm && button.vm.showWaves },
                        { value: "jogs", label: button.t.displayJogs || "", ticked: button.vm && button.vm.showJogs }
                    ]
                    delegate: Pressable {
                        id: entry
                        required property var modelData
                        objectName: "djDisplay_" + modelData.value
                        width: entries.width
                        height: 28
                        hoverColor: "#262626"
                        semanticLabel: modelData.label
                        selected: modelData.ticked
                        onTapped: {
                            menu.open = false
                            button.vm.display(entry.modelData.value)
                        }
                        KvIcon {
                            x: 10
                            anchors.verticalCenter: parent.verticalCenter
                            visible: entry.modelData.ticked
                            icon: 0xE182
                            size: 12
                            color: "#e0e0e0"
                        }
                        DjText {
                            x: 30
                            anchors.verticalCenter: parent.verticalCenter
                            djStyle: DjPro.text(12)
                            text: entry.modelData.label
                        }
                    }
                }
            }
        }
    }
}
