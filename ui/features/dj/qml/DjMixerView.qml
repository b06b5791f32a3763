// The mixer column between the decks: header, the two channel strips around the master and fade
// knobs and the level meters, the crossfader with the balance and the kind of fade, "MIX NOW".
import QtQuick
import QtQuick.Layouts
import Kestova.L10n
import Kestova.Dj

Item {
    id: root

    property DjPlayheads playheads: null

    readonly property var t: L10n.texts

    implicitWidth: 300
    implicitHeight: 358

    DjMixerViewModel {
        id: mixerModel
        playheads: root.playheads
    }

    Rectangle { anchors.left: parent.left; width: 1; height: parent.height; color: DjPro.nearBlack }
    Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: DjPro.nearBlack }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 9
        anchors.rightMargin: 9
        anchors.bottomMargin: 10
        spacing: 8

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 30
            DjText {
                objectName: "djMixerHeader"
                anchors.centerIn: parent
                djStyle: DjPro.cap(mixerModel.transitioning ? "#5fe0d5" : DjPro.midGrey, 10)
                text: mixerModel.header
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 8

            Channel {
                Layout.preferredWidth: 62
                Layout.fillHeight: true
                deck: 0
                volume: mixerModel.volumeA
                format: function(v) { return mixerModel.percent(v) }
                changeAction: function(v) { mixerModel.setVolume(0, v) }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 6
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Item { Layout.fillWidth: true }
                    DjKnob {
                        objectName: "djMaster"
                        value: mixerModel.master
                        step: 0.02
                        label: root.t.djMixMaster
                        valueFormat: function(v) { return mixerModel.percent(v) }
                        changeAction: function(v) { mixerModel.setMaster(v) }
                    }
                    Item { Layout.fillWidth: true }
                    DjKnob {
                        objectName: "djFade"
                        value: mixerModel.fadePosition
                        step: 1 / 18
                        label: root.t.djMixFade
                        valueFormat: function(v) { return mixerModel.fadeText(v) }
                        changeAction: function(v) { mixerModel.setFadePosition(v) }
                    }
                    Item { Layout.fillWidth: true }
                }
                DjMeterPainter {
                    objectName: "djMeters"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    mixer: mixerModel
                    playheads: root.playheads
                    Accessible.ignored: true
                }
                Row {
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 14
                    DjText { djStyle: DjPro.text(10, { weight: 700, c: DjPro.color(0) }); text: "A" }
                    DjText { djStyle: DjPro.text(10, { weight: 700, c: DjPro.color(1) }); text: "B" }
                }
            }

            Channel {
                Layout.preferredWidth: 62
                Layout.fillHeight: true
                deck: 1
                volume: mixerModel.volumeB
                format: function(v) { return mixerModel.percent(v) }
                changeAction: function(v) { mixerModel.setVolume(1, v) }
            }
        }

        DjCrossfader {
            objectName: "djCrossfader"
            Layout.fillWidth: true
            value: mixerModel.crossfader
            valueText: mixerModel.crossfaderText
            increasedValueText: mixerModel.crossfaderTextAt(Math.min(1, mixerModel.crossfader + 0.05))
            decreasedValueText: mixerModel.crossfaderTextAt(Math.max(0, mixerModel.crossfader - 0.05))
            changeAction: function(v) { mixerModel.setCrossfader(v) }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            DjText {
                objectName: "djSideA"
                djStyle: DjPro.mono(10, { c: DjPro.color(0) })
                text: mixerModel.sideA
            }
            DjText {
                objectName: "djFadeDescription"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                maximumLineCount: 1
                djStyle: DjPro.text(10, { c: DjPro.lightGrey })
                text: mixerModel.fadeDescription
            }
            DjText {
                objectName: "djSideB"
                djStyle: DjPro.mono(10, { c: DjPro.color(1) })
                text: mixerModel.sideB
            }
        }

        DjFlatButton {
            objectName: "djMixNow"
            Layout.fillWidth: true
            expand: true
            height: 28
            label: root.t.djMixNow
            tapAction: mixerModel.transitioning ? null : function() { mixerModel.mixNow() }
        }
    }
}
