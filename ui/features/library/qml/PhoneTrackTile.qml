// One track of the phone grid: the square cover with the format pill and a dark play disc (the
// playing bars when `current`), the title and the artist under it. A tap is `tapped`, a long
// press `more`.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Covers
import Kestova.L10n
import Kestova.Views
import Kestova.Playback

Pressable {
    id: tile
    property double itemId: 0
    property string title
    property string artist
    property string format
    property bool missing: false
    property string cover
    property bool current: false
    signal more()

    readonly property var t: L10n.texts
    readonly property string artistLabel: artist.length > 0 ? artist : t.artistUnknown

    height: width + 54
    radius: 20
    pressScale: 0.96
    opacity: missing ? 0.72 : 1
    semanticLabel: title + ", " + artistLabel
    onLongPressed: tile.more()

    CoverArt {
        id: art
        size: tile.width
        radius: 20
        seed: tile.itemId
        path: tile.cover
    }
    Rectangle {
        visible: tile.format.length > 0
        x: 8
        y: 8
        width: pill.implicitWidth + 12
        height: 20
        radius: 10
        color: Qt.rgba(0, 0, 0, 0.55)
        KvText { id: pill; anchors.centerIn: parent; style: KvType.mono; size: 10; color: "white"; text: tile.format }
    }
    Rectangle {
        x: tile.width - width - 8
        y: tile.width - height - 8
        width: 40
        height: 40
        radius: 20
        color: Qt.rgba(0, 0, 0, 0.6)
        KvIcon { anchors.centerIn: parent; visible: !tile.current; icon: KvIcons.fill(0xE3D0); size: 18; color: "white" }
        Loader {
            anchors.centerIn: parent
            active: tile.current
            sourceComponent: LivePlayingBars { size: 16; color: "white" }
        }
    }
    Column {
        y: tile.width + 6
        width: tile.width
        spacing: 1
        KvText {
            width: parent.width
            style: KvType.labelStrong
            elide: Text.ElideRight
            maximumLineCount: 1
            color: tile.current ? KvTheme.colors.playText : KvTheme.colors.text
            text: tile.title
        }
        KvText {
            width: parent.width
            style: KvType.caption
            elide: Text.ElideRight
            maximumLineCount: 1
            color: KvTheme.colors.textMuted
            text: tile.artistLabel
        }
    }
}
