// An image cut to a scalloped outline (9 lobes, depth 0.07), optionally turning one lobe every
// 24 s in small steps (never with reduced motion); `borderWidth` > 0 strokes the outline in `borderColor`.
// Without an image the shape is filled with `fill`.
import QtQuick
import Kestova.Design
import Kestova.Views

Canvas {
    id: root

    property url source
    property bool spin: false
    property color fill: KvTheme.colors.placeholder
    property real borderWidth: 0
    property color borderColor: KvTheme.colors.border
    readonly property real turn: cycle.value  // 0..1 of one lobe

    readonly property bool turning: spin && !KvMotion.reduced && visible

    // In steps at the player's pace: the outline is painted again four times a second.
    KvCycle {
        id: cycle
        objectName: "scallopCycle"
        period: 24000
        running: root.turning
    }
    onTurnChanged: requestPaint()
    onSourceChanged: if (source.toString().length > 0) loadImage(source)
    onImageLoaded: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()
    onFillChanged: requestPaint()

    onPaint: {
        var ctx = getContext("2d")
        ctx.reset()
        var pts = KvViews.scallopOutline(width, height, turn * 2 * Math.PI / 9)
        ctx.beginPath()
        ctx.moveTo(pts[0], pts[1])
        for (var i = 2; i < pts.length; i += 2) ctx.lineTo(pts[i], pts[i + 1])
        ctx.closePath()
        ctx.save()
        ctx.clip()
        ctx.fillStyle = root.fill
        ctx.fillRect(0, 0, width, height)
        var src = root.source.toString()
        if (src.length > 0 && isImageLoaded(src)) ctx.drawImage(src, 0, 0, width, height)
        ctx.restore()
        if (root.borderWidth > 0) {
            ctx.lineWidth = root.borderWidth
            ctx.strokeStyle = root.borderColor
            ctx.stroke()
        }
    }
}
