// A video of the cinema grids and rows: its picture (poster or landscape, placeholder coloured by
// `seed` without a file) with the watched bar, the play mark and a badge over it, then one line
// of title and one of subtitle, both cut with an ellipsis and plain text.
// `tapped` runs on a tap or click. With `menuEnabled`, a right click (at its release) or a long
// press (at its start) emits `menuRequested` with the pointer's position on the screen.
// The picture and texts rise by 3 while the mouse is over the tile (not with reduced motion).
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Covers
import Qt5Compat.GraphicalEffects

Pressable {
    id: tile
    property real aspectRatio: 16 / 9
    property string title
    property string subtitle
    property string picture
    property int seed: 0
    property real progress: 0  // 0..1; 0 or less shows no bar
    property string badge      // empty: no badge
    property bool showPlay: false
    property real tileRadius: 12
    property bool dimmed: false
    property bool menuEnabled: false
    property bool cropPicture: false  // the picture fills its frame instead of fitting in it
    signal menuRequested(point screenPosition)

    readonly property bool landscape: aspectRatio >= 1
    readonly property real lift: hovered && !KvMotion.reduced ? -3 : 0

    implicitWidth: 200
    implicitHeight: column.implicitHeight
    radius: tileRadius
    pressScale: 0.98
    semanticLabel: title
    opacity: dimmed ? 0.72 : 1

    Column {
        id: column
        width: tile.width
        y: tile.lift
        Behavior on y { NumberAnimation { duration: 80; easing.type: Easing.Bezier; easing.bezierCurve: KvMotion.standard } }

        Item {
            width: tile.width
            height: cover.height
            CoverArt {
                id: cover
                size: tile.width
                aspect: tile.aspectRatio
                radius: tile.tileRadius
                seed: tile.seed
                shadow: true
                solid: !tile.dimmed
                crop: tile.cropPicture
                path: tile.picture
            }
            // The bar, the play mark and the badge are made only when shown: a grid of films
            // would otherwise make a play mark with its shadow effect for every tile.
            // The bar hugs the picture's two lower rounded corners.
            Loader {
                anchors.fill: parent
                active: tile.progress > 0
                sourceComponent: Item {
                    id: barArea
                    // The software renderer has no shader effects: there the bar runs along the
                    // straight part of the lower edge, between the rounded corners.
                    readonly property bool masked: GraphicsInfo.api !== GraphicsInfo.Software
                    layer.enabled: masked
                    layer.effect: OpacityMask {
                        maskSource: Rectangle { width: cover.width; height: cover.height; radius: tile.tileRadius }
                    }
                    PictureProgress {
                        objectName: "tileProgress"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.leftMargin: barArea.masked ? 0 : tile.tileRadius
                        anchors.rightMargin: barArea.masked ? 0 : tile.tileRadius
                        anchors.bottom: parent.bottom
                        value: tile.progress
                        height: 4
                    }
                }
            }
            Loader {
                active: tile.showPlay
                x: 12
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 14
                sourceComponent: PictureplayButton {}
            }
            Loader {
                active: tile.badge !== ""
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 10
                sourceComponent: PicturePill { text: tile.badge }
            }
        }
        Item { width: 1; height: 8 }
        KvText {
            width: tile.width
            style: KvType.heading
            size: tile.landscape ? 14 : 13
            maximumLineCount: 1
            elide: Text.ElideRight
            wrapMode: Text.NoWrap
            text: tile.title
        }
        KvText {
            width: tile.width
            style: KvType.caption
            size: tile.landscape ? 12.5 : 12
            maximumLineCount: 1
            elide: Text.ElideRight
            wrapMode: Text.NoWrap
            color: KvTheme.colors.textMuted
            text: tile.subtitle
        }
    }

    // The long press comes from the Pressable's own mouse area, which also takes the click.
    onLongPressed: (position) => { if (tile.menuEnabled) tile.menuRequested(tile.mapToGlobal(position)) }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        enabled: tile.menuEnabled
        onReleased: (mouse) => tile.menuRequested(tile.mapToGlobal(Qt.point(mouse.x, mouse.y)))
    }
}
