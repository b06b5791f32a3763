// The status bar: who has the audio, the regular player, the output and offline state, then the
// display menu and the time of the last save.
import QtQuick
import Kestova.Dj

Rectangle {
    id: bar
    objectName: "djStatusBar"

    property DjScreenModel vm
    readonly property var t: vm ? vm.texts : ({})

    height: 22
    color: "#101010"
    Rectangle { width: parent.width; height: 1; color: "#222222" }

    component StatusText: DjText {
        anchors.verticalCenter: parent.verticalCenter
        djStyle: DjPro.mono(10, { c: "#8c8c8c" })
    }
    component Sep: Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: 1
        height: 10
        color: "#3a3a3a"
    }

    Row {
        x: 12
        height: parent.height
        spacing: 10
        StatusText { objectName: "djStatusAudio"; text: bar.vm ? bar.vm.statusAudio : "" }
        Sep {}
        StatusText { objectName: "djStatusPlayer"; text: bar.vm ? bar.vm.statusPlayer : "" }
        Sep {}
        StatusText { text: bar.t.output || "" }
        Sep {}
        StatusText { text: bar.t.offline || "" }
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 12
        height: parent.height
        spacing: 10
        DisplayMenu { vm: bar.vm; anchors.verticalCenter: parent.verticalCenter }
        Sep {}
        StatusText { objectName: "djStatusSaved"; text: bar.vm ? bar.vm.statusSaved : "" }
    }
}
