// The card of one tour step: progress dots and "Skip the tour", the step's title and text, then
// Back and Next (Done on the last step).
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n

Item {
    id: card
    objectName: "tourCard"
    property int step: 0
    readonly property bool last: step === 7
    signal skipRequested()
    signal backRequested()
    signal nextRequested()

    width: 340
    height: body.implicitHeight + 2 * 20

    // A deep shadow drawn as a few widening translucent layers.
    Repeater {
        model: 4
        Rectangle {
            required property int index
            x: -(index + 1) * 3
            y: -(index + 1) * 3 + 8
            width: card.width + 2 * (index + 1) * 3
            height: card.height + 2 * (index + 1) * 3
            radius: 18 + (index + 1) * 3
            color: Qt.rgba(0, 0, 0, 0.10 - index * 0.02)
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 18
        color: KvTheme.colors.surfaceRaised
        border.width: 1
        border.color: KvTheme.colors.popupBorder
    }

    // Clicks on the card's free space stay with the card.
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

    Column {
        id: body
        x: 20
        y: 20
        width: card.width - 40
        spacing: 0

        Item {
            width: parent.width
            height: Math.max(6, skip.implicitHeight)
            Row {
                id: dots
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Repeater {
                    model: 8
                    Rectangle {
                        required property int index
                        objectName: "tourDot" + index
                        width: index === card.step ? 18 : 6
                        height: 6
                        radius: 3
                        color: index === card.step ? KvTheme.accent : KvTheme.colors.borderStrong
                    }
                }
            }
            Pressable {
                id: skipButton
                objectName: "tourSkip"
                visible: !card.last
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(skip.implicitWidth, parent.width - dots.width - 16)
                height: skip.implicitHeight + 4
                semanticLabel: skip.text
                onTapped: card.skipRequested()
                Text {
                    id: skip
                    anchors.fill: parent
                    verticalAlignment: Text.AlignVCenter
                    text: L10n.texts.tourSkip
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: KvType.family
                    font.pixelSize: KvType.label.size
                    font.weight: KvType.label.weight
                    font.underline: skipButton.hovered
                    color: KvTheme.colors.textMuted
                }
            }
        }

        Item { width: 1; height: 14 }

        Text {
            objectName: "tourTitle"
            width: parent.width
            text: L10n.texts["tourStep" + card.step + "Title"] || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: KvType.family
            font.pixelSize: 16 * KvType.scale
            font.weight: KvType.heading.weight
            color: KvTheme.colors.text
        }

        Item { width: 1; height: 8 }

        Text {
            objectName: "tourText"
            width: parent.width
            text: L10n.texts["tourStep" + card.step + "Text"] || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1.45
            font.family: KvType.family
            font.pixelSize: KvType.bodySm.size
            font.weight: KvType.bodySm.weight
            color: KvTheme.colors.textSecondary
        }

        Item { width: 1; height: 18 }

        Item {
            width: parent.width
            height: 36
            Row {
                anchors.right: parent.right
                spacing: 8
                TourCardButton {
                    objectName: "tourBack"
                    visible: card.step > 0
                    label: L10n.texts.tourBack
                    onTapped: card.backRequested()
                }
                TourCardButton {
                    objectName: "tourNext"
                    primary: true
                    label: card.last ? L10n.texts.tourDone : L10n.texts.tourNext
                    onTapped: card.nextRequested()
                }
            }
        }
    }
}
