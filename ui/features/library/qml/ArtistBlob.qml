// The round artist avatar of the artist grids: the cover in a scalloped outline (turning while the
// artist is playing), the name and an optional subtitle under it. `tapped` opens the artist.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Covers
import Kestova.Views

Pressable {
    id: blob
    property string name
    property string cover
    property int seed: 0
    property string subtitle
    property real size: 160
    property bool playing: false

    width: size
    height: size + (subtitle.length > 0 ? 52 : 32)
    radius: 16
    pressScale: 0.95
    semanticLabel: name

    ScallopClip {
        width: blob.size
        height: blob.size
        source: blob.cover.length > 0 ? "file://" + blob.cover : ""
        fill: CoverTones.placeholder(blob.seed, KvTheme.colors)
        spin: blob.playing
    }
    Column {
        y: blob.size + 8
        width: blob.size
        spacing: 2
        KvText {
            width: parent.width
            size: 16
            style: KvType.labelStrong
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            color: blob.playing ? KvTheme.colors.play : KvTheme.colors.text
            text: blob.name
        }
        KvText {
            width: parent.width
            visible: blob.subtitle.length > 0
            size: 14
            style: KvType.bodySm
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            color: KvTheme.colors.textMuted
            text: blob.subtitle
        }
    }
}
