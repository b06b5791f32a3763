// One equalizer band: the dB value, the vertical slider, the frequency. `helper` is the panel's
// SoundViewModel (rounding, texts, the gain under a point). `changed(gain)` gives a gain in dB: the
// drag value at the drag's end (unrounded), the gain under a tap, or the value ± 0.5 of a key.
import QtQuick
import Kestova.Design
import Kestova.Views
import Kestova.Playback

Item {
    id: band
    // The colour set it draws with: the theme's, or the dark player's fixed dark set.
    property var colors: KvTheme.colors
    property QtObject helper
    property string label
    property real gain: 0
    property bool on: false
    property real dragValue: NaN
    signal changed(real gain)

    readonly property real shown: isNaN(dragValue) ? gain : dragValue
    readonly property real rounded: helper ? helper.roundGain(shown) : shown

    function step(delta) {
        band.changed(Math.max(-12, Math.min(12, rounded + delta)))
    }

    activeFocusOnTab: true
    Accessible.role: Accessible.Slider
    Accessible.name: label + " Hz"
    Accessible.description: (helper ? helper.dbText(rounded) : "") + " dB"
    Accessible.onIncreaseAction: step(0.5)
    Accessible.onDecreaseAction: step(-0.5)
    Keys.onUpPressed: step(0.5)
    Keys.onDownPressed: step(-0.5)

    KvText {
        id: value
        objectName: "bandValue"
        anchors.horizontalCenter: parent.horizontalCenter
        style: KvType.monoStyle(11, 500)
        text: band.helper ? band.helper.dbText(band.rounded) : ""
        color: band.colors.textSecondary
    }
    Item {
        id: area
        objectName: "bandArea"
        y: value.height + 8
        width: parent.width
        height: parent.height - value.height - name.height - 16

        readonly property real knobY: 8 + (height - 16) * Math.max(0, Math.min(1, 0.5 - band.shown / 24))

        Rectangle {
            x: area.width / 2 - 2; y: 8
            width: 4; height: Math.max(0, area.height - 16)
            radius: 2
            color: band.colors.border
        }
        Rectangle {
            x: area.width / 2 - 6; y: area.height / 2
            width: 12; height: 1
            color: band.colors.borderStrong
        }
        Rectangle {
            visible: band.activeFocus
            width: 22; height: 22; radius: 11
            x: area.width / 2 - 11; y: area.knobY - 11
            color: "transparent"
            border.width: 2
            border.color: band.colors.accent
        }
        Rectangle {
            objectName: "bandKnob"
            width: 16; height: 16; radius: 8
            x: area.width / 2 - 8; y: area.knobY - 8
            color: band.on ? band.colors.play : band.colors.textMuted
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            preventStealing: true
            property real startY: 0
            property bool dragging: false
            onPressed: (mouse) => { startY = mouse.y; dragging = false }
            onPositionChanged: (mouse) => {
                if (!dragging && Math.abs(mouse.y - startY) > 3) dragging = true
                if (dragging && band.helper) band.dragValue = band.helper.gainAt(mouse.y, area.height)
            }
            onReleased: (mouse) => {
                try {
                    if (dragging) {
                        const v = band.dragValue
                        band.dragValue = NaN
                        dragging = false
                        if (!isNaN(v)) band.changed(v)
                    } else if (band.helper) {
                        band.changed(band.helper.gainAt(mouse.y, area.height))
                    }
                } catch (e) {
                    console.warn("equalizer band:", e)
                }
            }
            onCanceled: { band.dragValue = NaN; dragging = false }
        }
    }
    KvText {
        id: name
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        style: KvType.monoStyle(11, 500)
        text: band.label
        color: band.colors.textMuted
    }
}
