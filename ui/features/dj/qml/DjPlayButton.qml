// A deck's play button: the deck colour with a pause icon while playing, the play icon in the
// deck's light colour while stopped. Its label is "Lecture" or "Pause", ", platine " and the deck
// letter in every language.
import QtQuick
import Kestova.Design
import Kestova.Dj

Hover {
    id: root

    property int deck: 0
    property bool playing: false

    readonly property djLook look: DjPro.playButtonLook(deck, playing, active, hovered, focused)

    width: 64
    height: 38
    implicitWidth: width
    implicitHeight: height
    accessibleLabel: DjPro.playLabel(deck, playing)

    Rectangle {
        anchors.fill: parent
        radius: 3
        color: root.look.fill
        border.width: 1
        border.color: root.look.border
    }
    KvIcon {
        anchors.centerIn: parent
        icon: root.playing ? KvIcons.pause : KvIcons.play
        size: 24
        color: root.look.ink
        Accessible.ignored: true
    }
}
