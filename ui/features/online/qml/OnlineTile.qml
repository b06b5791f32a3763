// One online result as a row: cover, title over artist, length, the clip button and the obtain
// button. `track` is the model's map; the title turns to the play colour while it plays.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Covers
import Kestova.L10n
import Kestova.Views

Pressable {
    id: tile
    property var track: ({})
    readonly property var t: L10n.texts
    readonly property bool obtaining: (track.progress !== undefined ? track.progress : -2) > -2 && !track.offline
    signal play()
    signal clip()
    signal obtain()

    height: 56
    radius: 10
    hoverColor: KvTheme.colors.hover
    semanticLabel: track.title || ""
    onTapped: tile.play()

    CoverArt {
        id: art
        x: 6
        anchors.verticalCenter: parent.verticalCenter
        size: 44
        radius: 8
        seed: tile.track.seed || 0
        path: tile.track.cover || ""
    }
    Column {
        x: art.x + art.width + 12
        width: length.x - x - 12
        anchors.verticalCenter: parent.verticalCenter
        KvText {
            width: parent.width
            style: KvType.body
            elide: Text.ElideRight
            maximumLineCount: 1
            color: tile.track.current ? KvTheme.colors.playText : KvTheme.colors.text
            text: tile.track.title || ""
        }
        KvText {
            width: parent.width
            style: KvType.caption
            elide: Text.ElideRight
            maximumLineCount: 1
            color: KvTheme.colors.textMuted
            text: tile.track.artist || ""
        }
    }
    KvText {
        id: length
        anchors.right: clipButton.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        style: KvType.monoStyle(12, 500)
        color: KvTheme.colors.textMuted
        text: tile.track.duration || ""
    }
    IconButton {
        id: clipButton
        objectName: "clip_" + (tile.track.videoId || "")
        anchors.right: obtainButton.left
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        icon: KvIcons.regular(0xE792)
        label: tile.t.onlineWatchClip + " " + (tile.track.title || "")
        tooltip: tile.t.onlineWatchClip
        onTapped: tile.clip()
    }
    IconButton {
        id: obtainButton
        objectName: "obtain_" + (tile.track.videoId || "")
        width: 36; height: 36
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        icon: tile.track.offline ? KvIcons.fill(0xE184) : KvIcons.regular(0xE20C)
        iconColor: tile.track.offline ? KvTheme.colors.accent : KvTheme.colors.textMuted
        label: tile.track.offline ? tile.t.onlineOffline : tile.t.onlineGet + " " + (tile.track.title || "")
        tooltip: tile.track.offline ? tile.t.onlineOffline : tile.t.onlineGet
        actionable: !tile.track.offline
        visible: !tile.obtaining
        onTapped: tile.obtain()
    }
    // A download of this track runs: a ring filled to its fraction, spinning while unknown.
    Canvas {
        id: ring
        objectName: "obtaining_" + (tile.track.videoId || "")
        visible: tile.obtaining
        anchors.centerIn: obtainButton
        width: 22; height: 22
        property real fraction: tile.track.progress >= 0 ? tile.track.progress : 0.25
        onFractionChanged: requestPaint()
        onVisibleChanged: requestPaint()
        onPaint: {
            var ctx = getContext("2d")
            ctx.reset()
            ctx.lineWidth = 2.5
            ctx.strokeStyle = KvTheme.colors.border
            ctx.beginPath(); ctx.arc(11, 11, 9, 0, 2 * Math.PI); ctx.stroke()
            ctx.strokeStyle = KvTheme.colors.accent
            ctx.beginPath(); ctx.arc(11, 11, 9, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * fraction); ctx.stroke()
        }
        RotationAnimation on rotation { running: ring.visible && tile.track.progress < 0; from: 0; to: 360; duration: 1000; loops: Animation.Infinite }
        Pressable {
            anchors.fill: parent
            actionable: false
            semanticLabel: tile.t.onlineGettingShort
            tooltip: tile.t.onlineGettingShort
        }
    }
}
