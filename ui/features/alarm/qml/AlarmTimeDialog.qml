// The time picker of the alarm: two wheels (hours 00-23, minutes 00-59) in a dialog over the
// window, OK and Cancel. `accepted(hour, minute)` follows OK; Cancel changes nothing. A wheel
// turns by a drag, by the mouse wheel (one number per notch, the turn of a touchpad added up) and
// by a click on a number, which brings it to the middle.
import QtQuick
import QtQuick.Controls
import Kestova.Design
import Kestova.Controls
import Kestova.L10n

Popup {
    id: dialog
    readonly property var t: L10n.texts
    signal accepted(int hour, int minute)
    function openAt(hour, minute) {
        hours.currentIndex = hour
        minutes.currentIndex = minute
        open()
    }
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 24
    width: 320
    background: Rectangle {
        radius: 20
        color: KvTheme.colors.surfaceRaised
        border.color: KvTheme.colors.popupBorder
    }
    Overlay.modal: Rectangle { color: KvTheme.colors.scrim }

    component Wheel: Tumbler {
        id: wheel
        width: 96
        height: 200
        visibleItemCount: 5
        function step(by) { currentIndex = ((currentIndex + by) % count + count) % count }
        // The mouse wheel: presses go through to the wheel's drag and the numbers' clicks.
        MouseArea {
            property real rest: 0
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            onWheel: (event) => {
                rest += event.angleDelta.y !== 0 ? event.angleDelta.y : event.angleDelta.x
                while (rest >= 120) { wheel.step(-1); rest -= 120 }
                while (rest <= -120) { wheel.step(1); rest += 120 }
            }
        }
        delegate: Component {
            Text {
                required property int index
                objectName: "number" + index
                TapHandler { onTapped: wheel.currentIndex = index }
                text: index < 10 ? "0" + index : "" + index
                font: KvType.display.font
                color: KvTheme.colors.text
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                opacity: 1.0 - Math.abs(Tumbler.displacement) / (wheel.visibleItemCount / 2)
            }
        }
    }

    contentItem: Column {
        spacing: 20
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            Wheel { id: hours; objectName: "alarmHours"; model: 24 }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: ":"
                font: KvType.display.font
                color: KvTheme.colors.textMuted
            }
            Wheel { id: minutes; objectName: "alarmMinutes"; model: 60 }
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            Repeater {
                model: [{ key: "cancel", label: dialog.t.cancel }, { key: "ok", label: dialog.t.alarmTimeOk }]
                delegate: Pressable {
                    required property var modelData
                    objectName: "alarmTime_" + modelData.key
                    width: Math.max(88, buttonText.implicitWidth + 32)
                    height: 40
                    radius: 20
                    semanticLabel: modelData.label
                    onTapped: {
                        if (modelData.key === "ok") dialog.accepted(hours.currentIndex, minutes.currentIndex)
                        dialog.close()
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 20
                        color: modelData.key === "ok" ? KvTheme.colors.accent : "transparent"
                    }
                    Text {
                        id: buttonText
                        anchors.centerIn: parent
                        text: modelData.label
                        font: KvType.labelStrong.font
                        color: modelData.key === "ok" ? KvTheme.onAccent : KvTheme.colors.text
                    }
                }
            }
        }
    }
}
