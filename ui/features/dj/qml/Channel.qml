// One channel strip of the mixer: "VOL A", the deck's volume fader and its percentage.
import QtQuick
import QtQuick.Layouts
import Kestova.L10n
import Kestova.Dj

ColumnLayout {
    id: root

    property int deck: 0
    property real volume: 1
    property var changeAction: null
    // The value format of the fader ("80") and its accessible value ("80 %").
    property var format: null

    readonly property string letter: deck === 0 ? "A" : "B"

    spacing: 4

    DjText {
        Layout.alignment: Qt.AlignHCenter
        djStyle: DjPro.cap()
        text: L10n.texts.fill("djMixVol", { letter: root.letter })
    }
    DjVFader {
        objectName: "djVolume" + root.letter
        Layout.alignment: Qt.AlignHCenter
        Layout.fillHeight: true
        value: root.volume
        levelColor: DjPro.color(root.deck)
        label: L10n.texts.fill("djMixVolLabel", { letter: root.letter })
        valueFormat: function(v) { return root.format(v) + " %" }
        changeAction: root.changeAction
    }
    DjText {
        objectName: "djVolumeText" + root.letter
        Layout.alignment: Qt.AlignHCenter
        djStyle: DjPro.mono(10.5)
        text: root.format(root.volume)
        Accessible.ignored: true
    }
}
