// The DJ screen's own top bar (the shell shows the screen alone in the window): logo, title (wide),
// back to Listen, the session picker (very wide), drag areas that move the window, the manual /
// Auto DJ switch, the master fader with its figure (wide), PAUSE ALL, END and the window buttons.
import QtQuick
import Kestova.Design
import Kestova.Dj
import Kestova.Shell

Rectangle {
    id: bar
    objectName: "djTopBar"

    property DjScreenModel vm
    property QtObject windowLayer
    readonly property var t: vm ? vm.texts : ({})
    readonly property var layout: vm ? vm.topBar(width, KvType.scale) : ({ wide: false, veryWide: false })
    readonly property bool wide: layout.wide === true
    readonly property bool veryWide: layout.veryWide === true

    height: 34
    color: "#101010"

    Row {
        id: left
        height: parent.height
        Item { width: 10; height: 1 }
        KestovaLogo { width: 20; height: 20; anchors.verticalCenter: parent.verticalCenter }
        Item { width: 8; height: 1 }
        Row {
            objectName: "djTitle"
            visible: bar.wide
            anchors.verticalCenter: parent.verticalCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: bar.t.titleLabel || ""
            DjText {
                djStyle: DjPro.text(12.5, { weight: 800, c: "#ffffff", tracking: 0.04 })
                text: "KESTOVA "
                Accessible.ignored: true
            }
            DjText {
                djStyle: DjPro.text(12.5, { weight: 600, c: "#8c8c8c", tracking: 0.04 })
                text: bar.t.titleHalf || ""
                Accessible.ignored: true
            }
        }
        Item { width: bar.wide ? 12 : 0; height: 1 }
        DjFlatButton {
            objectName: "djBack"
            anchors.verticalCenter: parent.verticalCenter
            height: 24
            label: bar.t.back || ""
            accessibilityLabel: bar.t.backLabel || ""
            tapAction: () => bar.vm.go("/listen")
        }
        Item { width: bar.veryWide ? 14 : 0; height: 1 }
        Row {
            visible: bar.veryWide
            spacing: 8
            anchors.verticalCenter: parent.verticalCenter
            DjText {
                anchors.verticalCenter: parent.verticalCenter
                djStyle: DjPro.cap()
                text: bar.t.sessionCaption || ""
            }
            Loader {
                objectName: "djSessionPickerSlot"
                anchors.verticalCenter: parent.verticalCenter
                active: bar.veryWide
                sourceComponent: DjSessionPicker {}
            }
        }
    }

    MoveRegion {
        objectName: "djDragLeft"
        windowLayer: bar.windowLayer
        height: bar.height
        anchors.left: left.right
        anchors.right: modeSwitch.left
    }
    DjSegment {
        id: modeSwitch
        objectName: "djModeSwitch"
        // Centred between the two groups: the drag areas on either side share the free width.
        x: Math.round(left.width + (right.x - left.width - width) / 2)
        anchors.verticalCenter: parent.verticalCenter
        labels: [bar.t.manual || "", bar.t.autoDj || ""]
        selected: bar.vm && bar.vm.autoMix ? 1 : 0
        selectedColors: ["#333333", KvTheme.accent]
        selectedTextColors: ["#ffffff", "#062320"]
        changeAction: bar.vm && !bar.vm.busy ? ((index) => bar.vm.setAuto(index === 1)) : null
    }
    MoveRegion {
        objectName: "djDragRight"
        windowLayer: bar.windowLayer
        height: bar.height
        anchors.left: modeSwitch.right
        anchors.right: right.left
    }

    Row {
        id: right
        anchors.right: parent.right
        height: parent.height
        spacing: 0
        KvIcon {
            anchors.verticalCenter: parent.verticalCenter
            icon: 0xE44A
            size: 16
            color: "#8c8c8c"
        }
        Item { width: 8; height: 1 }
        DjHFader {
            objectName: "djMasterFader"
            anchors.verticalCenter: parent.verticalCenter
            value: bar.vm ? bar.vm.master : 0
            label: bar.t.masterLabel || ""
            valueFormat: (v) => Math.round(v * 100) + " %"
            changeAction: (v) => bar.vm.setMaster(v)
        }
        DjText {
            objectName: "djMasterFigure"
            visible: bar.wide
            width: 24
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignRight
            djStyle: DjPro.mono(10.5)
            text: bar.vm ? bar.vm.masterFigure : ""
        }
        Item { width: 12; height: 1 }
        DjFlatButton {
            objectName: "djPauseAll"
            anchors.verticalCenter: parent.verticalCenter
            height: 24
            label: bar.t.pauseAll || ""
            tapAction: () => bar.vm.pauseAll()
        }
        Item { width: 6; height: 1 }
        DjFlatButton {
            objectName: "djEnd"
            anchors.verticalCenter: parent.verticalCenter
            height: 24
            secondary: true
            label: bar.t.end || ""
            accessibilityLabel: bar.t.endLabel || ""
            tapAction: () => bar.vm.end()
        }
        Item { width: 8; height: 1 }
        WindowControls {
            windowLayer: bar.windowLayer
            buttonWidth: 42
            buttonHeight: 34
            hoverColor: "#262626"
            iconColor: "#a8a8a8"
        }
    }
}
