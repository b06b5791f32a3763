// The skip glyph: a circular arrow (counter-clockwise backward, clockwise forward) with "10" inside.
import QtQuick
import Kestova.Design
import Kestova.Views

Item {
    id: glyph
    property bool backward: true
    property color color: KvTheme.darkColors.text
    width: 24
    height: 24
    KvIcon {
        anchors.fill: parent
        icon: glyph.backward ? KvIcons.regular(0xE038) : KvIcons.regular(0xE036)
        size: 24
        color: glyph.color
    }
    KvText {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: 1
        style: KvType.captionStrong
        size: 7.5
        text: "10"
        color: glyph.color
    }
}
