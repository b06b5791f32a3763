// "/listen/alarm": the music alarm's time, on/off, weekdays, music and gradual sound, and when it
// rings next. Every change is saved at once through the view model.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Settings
import Kestova.Alarm

Item {
    id: screen
    objectName: "alarmScreen"
    property var params: ({})
    property var fixed: ({})
    property string location
    readonly property var t: L10n.texts
    readonly property bool narrow: width < 720

    AlarmScreenModel { id: alarm }
    AlarmTimeDialog {
        id: picker
        onAccepted: (hour, minute) => alarm.pickTime(hour, minute)
    }
    // Back in the foreground the schedule is computed again.
    Connections {
        target: Qt.application
        function onStateChanged() {
            if (Qt.application.state === Qt.ApplicationActive) alarm.refreshPermission()
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + column.y + 120
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Column {
            id: column
            x: screen.narrow ? 16 : 32
            y: screen.narrow ? 12 : 24
            width: Math.min(screen.width - 2 * x, 760)
            spacing: 16

            Column {
                width: parent.width
                spacing: 4
                Text {
                    text: screen.t.alarmTitle
                    font: KvType.titleLg.font
                    color: KvTheme.colors.text
                }
                Text {
                    width: parent.width
                    text: screen.t.alarmSubtitle
                    font: KvType.body.font
                    color: KvTheme.colors.textMuted
                    wrapMode: Text.Wrap
                }
            }

            AlarmCard {
                Item {
                    width: parent.width
                    height: timeLabel.implicitHeight
                    Pressable {
                        objectName: "alarmTime"
                        width: timeLabel.implicitWidth
                        height: timeLabel.implicitHeight
                        radius: 12
                        semanticLabel: screen.t.alarmTitle
                        onTapped: picker.openAt(alarm.hour, alarm.minute)
                        Text {
                            id: timeLabel
                            text: alarm.timeText
                            font.family: KvType.family
                            font.pixelSize: 64
                            font.weight: Font.DemiBold
                            color: alarm.enabled ? KvTheme.colors.text : KvTheme.colors.textMuted
                        }
                    }
                    KvSwitch {
                        objectName: "alarmEnabled"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        checked: alarm.enabled
                        semanticLabel: screen.t.alarmTitle
                        onToggled: (on) => alarm.setEnabled(on)
                    }
                }
                Text {
                    objectName: "alarmStatus"
                    width: parent.width
                    text: alarm.statusText
                    textFormat: Text.PlainText
                    font: KvType.bodySm.font
                    color: alarm.statusText === screen.t.alarmOff ? KvTheme.colors.textMuted : KvTheme.colors.accentText
                    wrapMode: Text.Wrap
                }
                Text {
                    width: parent.width
                    text: screen.t.alarmOpenNote
                    font: KvType.caption.font
                    color: KvTheme.colors.textFaint
                    wrapMode: Text.Wrap
                }
            }

            AlarmCard {
                Text {
                    text: screen.t.alarmDays
                    font: KvType.heading.font
                    color: KvTheme.colors.text
                }
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: alarm.days
                        delegate: AlarmPill {
                            required property var modelData
                            objectName: "alarmDay_" + modelData.day
                            text: modelData.label
                            selected: modelData.selected
                            onTapped: alarm.toggleDay(modelData.day)
                        }
                    }
                }
                Text {
                    width: parent.width
                    text: screen.t.alarmOnceHint
                    font: KvType.caption.font
                    color: KvTheme.colors.textMuted
                    wrapMode: Text.Wrap
                }
                Item { width: 1; height: 4 }
                Text {
                    text: screen.t.alarmMusic
                    font: KvType.heading.font
                    color: KvTheme.colors.text
                }
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: [{ key: "mix", label: screen.t.alarmSourceMix },
                                { key: "favorites", label: screen.t.alarmSourceFavorites },
                                { key: "all", label: screen.t.alarmSourceAll }]
                        delegate: AlarmPill {
                            required property var modelData
                            objectName: "alarmSource_" + modelData.key
                            text: modelData.label
                            selected: alarm.source === modelData.key
                            onTapped: alarm.setSource(modelData.key)
                        }
                    }
                }
            }

            AlarmCard {
                Item {
                    width: parent.width
                    height: Math.max(gradualText.implicitHeight, 26)
                    Column {
                        id: gradualText
                        width: parent.width - 64
                        spacing: 4
                        Text {
                            text: screen.t.alarmGradual
                            font: KvType.heading.font
                            color: KvTheme.colors.text
                        }
                        Text {
                            width: parent.width
                            text: screen.t.alarmGradualHint
                            font: KvType.bodySm.font
                            color: KvTheme.colors.textMuted
                            wrapMode: Text.Wrap
                        }
                    }
                    KvSwitch {
                        objectName: "alarmGradual"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        checked: alarm.gradual
                        semanticLabel: screen.t.alarmGradual
                        onToggled: (on) => alarm.setGradual(on)
                    }
                }
            }
        }
    }
}
