// The standard page of a location that matches no route, in the interface language.
import QtQuick
import Kestova.Design
import Kestova.L10n

Rectangle {
    id: page
    property string location
    property color textColor: "#F2F2F5"
    readonly property string title: L10n.texts.pageNotFoundTitle
    readonly property string text: L10n.texts.fill("pageNotFoundText", { location: page.location })
    objectName: "notFoundPage"
    color: "transparent"

    Column {
        anchors.centerIn: parent
        width: Math.min(560, page.width - 64)
        spacing: 8
        Text {
            objectName: "notFoundTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: page.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: page.textColor
            font: KvType.title.font
            lineHeightMode: Text.FixedHeight
            lineHeight: KvType.title.lineHeight
        }
        Text {
            objectName: "notFoundText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: page.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: page.textColor
            opacity: 0.7
            font: KvType.body.font
            lineHeightMode: Text.FixedHeight
            lineHeight: KvType.body.lineHeight
        }
    }
}
