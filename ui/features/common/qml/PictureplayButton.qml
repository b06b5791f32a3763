// The round play mark over a picture: a disc in the play colour with a soft shadow and a filled
// play glyph. It takes no taps itself; the tile around it does.
import QtQuick
import Qt5Compat.GraphicalEffects
import Kestova.Design

Item {
    id: root
    property real size: 40

    implicitWidth: size
    implicitHeight: size

    // The software renderer has no shader effects: there the disc is drawn as it is, over a plain
    // offset shadow.
    readonly property bool plain: GraphicsInfo.api === GraphicsInfo.Software

    Rectangle {
        visible: root.plain
        anchors.fill: parent
        anchors.topMargin: 6
        anchors.bottomMargin: -6
        radius: width / 2
        color: "#33000000"
    }
    Rectangle {
        id: disc
        anchors.fill: parent
        radius: width / 2
        color: KvTheme.colors.play
        visible: root.plain
    }
    DropShadow {
        visible: !root.plain
        anchors.fill: disc
        source: disc
        horizontalOffset: 0
        verticalOffset: 12
        radius: 32
        samples: 33
        color: "#66000000"
    }
    KvIcon {
        anchors.centerIn: parent
        icon: KvIcons.play
        size: 20
        color: KvTheme.colors.onPlay
    }
}
