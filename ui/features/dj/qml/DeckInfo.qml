// The info column of a deck panel: its state, the track's analysis, the cue and the Auto DJ
// outlook, each under its section title.
import QtQuick
import QtQuick.Layouts
import Kestova.L10n
import Kestova.Dj

ColumnLayout {
    id: root

    property DjDeckViewModel view
    property int deck: 0

    readonly property var t: L10n.texts

    spacing: 8

    // A value over its caption in a 40 px box (the BPM and the confidence).
    component InfoBox: Rectangle {
        id: box
        property string value
        property string caption
        property color colour
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.preferredHeight: 40
        radius: 3
        color: DjPro.veryDarkGrey
        border.width: 1
        border.color: "#333333"
        Accessible.role: Accessible.StaticText
        Accessible.name: box.caption + " " + box.value
        Column {
            anchors.centerIn: parent
            width: parent.width - 8
            spacing: 2
            DjText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 7
                maximumLineCount: 1
                djStyle: DjPro.mono(13, { bold: true, c: box.colour })
                text: box.value
                Accessible.ignored: true
            }
            DjText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 6
                maximumLineCount: 1
                djStyle: DjPro.cap(undefined, 8)
                text: box.caption
                Accessible.ignored: true
            }
        }
    }

    function lettered(key) { return root.t.fill(key, { letter: root.view.letter }) }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 0
        DjSectionTitle { Layout.fillWidth: true; text: root.t.djDeckStateTitle }
        RowLayout {
            objectName: "djDeckState"
            Layout.fillWidth: true
            spacing: 6
            Accessible.role: Accessible.StaticText
            Accessible.name: root.view.stateLabel
            Rectangle {
                width: 7
                height: 7
                radius: 3.5
                color: root.view.statusColor
            }
            DjText {
                objectName: "djDeckStatus"
                Layout.fillWidth: true
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 8
                maximumLineCount: 1
                djStyle: DjPro.text(11, { weight: 700, c: root.view.statusColor })
                text: root.view.statusWord
                Accessible.ignored: true
            }
            DjText {
                objectName: "djDeckPosition"
                djStyle: DjPro.mono(10.5, { c: DjPro.lightGrey })
                text: root.view.positionLength
                Accessible.ignored: true
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 0
        DjSectionTitle { Layout.fillWidth: true; text: root.t.djDeckAnalysisTitle }
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            InfoBox {
                objectName: "djDeckBpmValue"
                value: root.view.bpmValue
                caption: root.view.bpmCaption
                colour: DjPro.nearWhite
            }
            InfoBox {
                objectName: "djDeckConfidence"
                value: root.view.confidenceWord
                caption: root.t.djDeckConfidence
                colour: root.view.confidenceColor
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 0
        DjSectionTitle { Layout.fillWidth: true; text: root.t.djDeckCueTitle }
        RowLayout {
            Layout.fillWidth: true
            spacing: 4
            DjFlatButton {
                objectName: "djDeckStore"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                height: 30
                expand: true
                textSize: 9.5
                label: root.t.djDeckStore
                accessibilityLabel: root.lettered("djDeckStoreLabel")
                tapAction: root.view.loaded ? function() { root.view.storeCue() } : null
            }
            DjFlatButton {
                objectName: "djDeckRecall"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                height: 30
                expand: true
                textSize: 9.5
                label: root.t.djDeckRecall
                accessibilityLabel: root.lettered("djDeckRecallLabel")
                tapAction: root.view.loaded ? function() { root.view.cue() } : null
            }
            Rectangle {
                objectName: "djDeckCueTime"
                Layout.preferredWidth: 44
                Layout.preferredHeight: 30
                radius: 3
                color: DjPro.veryDarkGrey
                border.width: 1
                border.color: DjPro.amber
                DjText {
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width - 4)
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 7
                    djStyle: DjPro.mono(11, { bold: true, c: DjPro.amber })
                    text: root.view.cueTime
                }
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 0
        DjSectionTitle { Layout.fillWidth: true; text: root.t.djDeckAutoTitle }
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Rectangle {
                width: 6
                height: 6
                color: root.view.autoOn ? root.view.deckColor : DjPro.dimGrey
            }
            DjText {
                objectName: "djDeckAutoLine"
                Layout.fillWidth: true
                // Shrinks a little to stay whole; the ellipsis only past that.
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 8
                elide: Text.ElideRight
                maximumLineCount: 1
                djStyle: DjPro.text(11, { weight: 500, c: root.view.autoOn ? DjPro.nearWhite : DjPro.lightGrey })
                text: root.view.autoLine
            }
        }
    }

    Item { Layout.fillHeight: true }
}
