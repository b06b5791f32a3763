// The album tile of artist pages: the cover (shadow, rounded 12) with the album name and a
// subtitle under it. While hovered it rises by 3 px and a round play button fades in over the
// cover's bottom-right corner; `tapped` opens the album, `playRequested` plays it.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Covers

Pressable {
    id: card
    property string name
    property string cover
    property int seed: 0
    property string subtitle
    property string playLabel
    property real size: 132
    signal playRequested()

    width: size
    height: size + 48
    radius: 14
    pressScale: 0.98
    semanticLabel: name
    hoverColor: KvTheme.colors.hover
    transform: Translate {
        y: card.hovered && !KvMotion.reduced ? -3 : 0
        Behavior on y { enabled: !KvMotion.reduced; NumberAnimation { duration: 120 } }
    }

    CoverArt {
        id: art
        size: card.size
        radius: 12
        shadow: true
        seed: card.seed
        path: card.cover
    }

    Pressable {
        objectName: "albumCardPlay"
        x: card.size - 8 - width
        y: card.size - 8 - height
        width: 38
        height: 38
        radius: 999
        pressScale: 0.9
        enabled: card.hovered
        opacity: card.hovered ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 80 } }
        semanticLabel: card.playLabel
        onTapped: card.playRequested()
        Rectangle { anchors.fill: parent; radius: width / 2; color: KvTheme.colors.play }
        KvIcon {
            anchors.centerIn: parent
            icon: KvIcons.fill(0xE3D0)
            size: 18
            color: KvTheme.colors.onPlay
        }
    }

    Column {
        y: card.size + 8
        width: card.size
        spacing: 2
        KvText {
            width: parent.width
            style: KvType.labelStrong
            elide: Text.ElideRight
            maximumLineCount: 1
            text: card.name
        }
        KvText {
            width: parent.width
            style: KvType.caption
            color: KvTheme.colors.textMuted
            elide: Text.ElideRight
            maximumLineCount: 1
            text: card.subtitle
        }
    }
}
