// The sleep timer's chip: the minutes left (refreshed every 15 s while a timed stop is set), "End of
// track", or "Sleep timer"; a tap opens or closes its menu of 15, 30, 45 and 60 min, end of track
// and, while a timer runs, "Turn off the timer".
import QtQuick
import Kestova.Design
import Kestova.L10n
import Kestova.Controls
import Kestova.Views
import Kestova.Playback

NowPlayingChip {
    id: root

    required property NowPlayingModel model
    property int tick: 0  // bumped by the refresh timer to read the minutes again
    readonly property var t: L10n.texts

    icon: 0xE330
    tappable: true
    active: model.sleepActive
    label: tick >= 0 ? model.sleepText(t.nowEndOfTrack, t.nowSleepTimer) : ""
    tooltip: model.sleepTimed ? t.nowStopsIn + label : t.nowSleepTimer
    z: menu.visible ? 10 : 0
    onTapped: menu.visible = !menu.visible

    Timer {
        interval: 15000
        repeat: true
        running: root.model.sleepTimed && root.visible
        onTriggered: root.tick++
    }

    Rectangle {
        id: menu
        objectName: "sleepMenu"
        visible: false
        z: 100
        y: root.height + 6
        width: 200
        height: menuColumn.implicitHeight + 12
        radius: 14
        color: root.colors.surfaceRaised
        border.width: 1
        border.color: root.colors.popupBorder

        function choose(f) {
            visible = false
            try { f() } catch (e) { console.warn("sleep timer menu: " + e) }
        }

        Column {
            id: menuColumn
            x: 6; y: 6
            width: parent.width - 12
            Repeater {
                model: [15, 30, 45, 60]
                delegate: MenuLine {
                    required property int modelData
                    text: modelData + " min"
                    onTapped: menu.choose(() => root.model.sleepAfter(modelData))
                }
            }
            MenuLine {
                text: root.t.nowEndOfTrack
                onTapped: menu.choose(() => root.model.sleepAtEndOfTrack())
            }
            MenuLine {
                visible: root.model.sleepActive
                text: root.t.nowTimerOff
                textColor: root.colors.playText
                onTapped: menu.choose(() => root.model.sleepCancel())
            }
        }
    }

    component MenuLine: Pressable {
        id: line
        property string text
        property color textColor: root.colors.text
        width: parent ? parent.width : 0
        height: 34
        radius: 10
        semanticLabel: text
        hoverColor: root.colors.hover
        KvText {
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            style: KvType.label
            text: line.text
            color: line.textColor
        }
    }
}
