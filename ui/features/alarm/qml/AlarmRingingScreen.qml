// "/alarm": the full-window page of a ringing alarm: the clock, the date, what is playing, Stop
// and a 10-minute snooze. Only these two buttons end a ringing; each leaves the page afterwards.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Alarm

Rectangle {
    id: screen
    objectName: "alarmRingingScreen"
    property var params: ({})
    property var fixed: ({})
    property string location
    readonly property var t: L10n.texts
    color: KvTheme.colors.background

    AlarmScreenModel {
        id: alarm
        onStopped: alarm.leave()
        onSnoozed: (text) => {
            if (text.length > 0) KvToasts.show(screen, text)
            alarm.leave()
        }
    }

    Column {
        id: head
        anchors.top: parent.top
        anchors.topMargin: 40
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 28
        anchors.rightMargin: 28
        spacing: 8
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: screen.t.alarmGoodMorning
            font: KvType.title.font
            color: KvTheme.colors.textMuted
        }
        Text {
            objectName: "alarmClock"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: alarm.clockText
            font.family: KvType.family
            font.pixelSize: 88
            font.weight: Font.DemiBold
            color: KvTheme.colors.text
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: alarm.dateText
            font: KvType.body.font
            color: KvTheme.colors.textSecondary
        }
    }

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 28
        anchors.rightMargin: 28
        y: head.y + head.height + Math.max(24, (buttons.y - head.y - head.height - height) / 2)
        spacing: 10
        KvIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            icon: KvIcons.regular(0xE006)
            size: 48
            color: KvTheme.colors.play
        }
        Text {
            objectName: "alarmPlayingTitle"
            width: parent.width
            visible: text.length > 0
            horizontalAlignment: Text.AlignHCenter
            text: alarm.playingTitle
            textFormat: Text.PlainText
            font.family: KvType.family
            font.pixelSize: 20
            color: KvTheme.colors.text
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
            visible: text.length > 0
            horizontalAlignment: Text.AlignHCenter
            text: alarm.playingArtist
            textFormat: Text.PlainText
            font: KvType.body.font
            color: KvTheme.colors.textMuted
            elide: Text.ElideRight
        }
    }

    Column {
        id: buttons
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 32
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 56, 520)
        spacing: 12
        Repeater {
            model: [{ key: "stop", label: screen.t.alarmStop }, { key: "snooze", label: screen.t.alarmSnooze }]
            delegate: Pressable {
                required property var modelData
                objectName: modelData.key === "stop" ? "alarmStop" : "alarmSnooze"
                width: buttons.width
                height: 64
                radius: 32
                semanticLabel: modelData.label
                onTapped: modelData.key === "stop" ? alarm.stop() : alarm.snooze()
                Rectangle {
                    anchors.fill: parent
                    radius: 32
                    color: modelData.key === "stop" ? KvTheme.colors.play : KvTheme.colors.surfaceRaised
                    border.color: modelData.key === "stop" ? "transparent" : KvTheme.colors.border
                }
                Text {
                    anchors.centerIn: parent
                    text: modelData.label
                    font.family: KvType.family
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                    color: modelData.key === "stop" ? KvTheme.onAccent : KvTheme.colors.text
                }
            }
        }
    }
}
