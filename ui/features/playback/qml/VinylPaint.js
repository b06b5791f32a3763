// The turntable's three painters on a Canvas 2D context. Angles are in degrees, positive turning
// clockwise on screen; the arm points straight down at 0.
.pragma library

function white(a) { return Qt.rgba(1, 1, 1, a / 255) }

function ring(ctx, cx, cy, r, width, color) {
    ctx.beginPath()
    ctx.arc(cx, cy, r, 0, 2 * Math.PI)
    ctx.lineWidth = width
    ctx.strokeStyle = color
    ctx.stroke()
}

// A sweep gradient that starts `startDeg` clockwise from the right and runs clockwise through
// `stops` ([fraction, colour] pairs). Canvas conical gradients run counter-clockwise, so the
// fractions are mirrored.
function sweep(ctx, cx, cy, startDeg, stops) {
    var g = ctx.createConicalGradient(cx, cy, -startDeg * Math.PI / 180)
    for (var i = stops.length - 1; i >= 0; --i) g.addColorStop(1 - stops[i][0], stops[i][1])
    return g
}

function record(ctx, w, h) {
    ctx.reset()
    var R = Math.min(w, h) / 2, cx = w / 2, cy = h / 2, s = Math.min(w, h)
    var disc = ctx.createRadialGradient(cx, cy, 0, cx, cy, R)
    disc.addColorStop(0, "#FF23272C")
    disc.addColorStop(0.2, "#FF23272C")
    disc.addColorStop(0.75, "#FF0E1013")
    disc.addColorStop(1, "#FF1A1D21")
    ctx.beginPath()
    ctx.arc(cx, cy, R, 0, 2 * Math.PI)
    ctx.fillStyle = disc
    ctx.fill()
    for (var r = 0.41; r < 0.97 - 1e-9; r += 0.014) ring(ctx, cx, cy, r * R, 0.004 * R, white(0x12))
    ring(ctx, cx, cy, 0.43 * R, 0.06 * R, "#8C0E1013")
    var gaps = [0.584, 0.724, 0.844]
    for (var i = 0; i < gaps.length; ++i) ring(ctx, cx, cy, gaps[i] * R, 0.008 * R, "#73000000")
    var streaks = [[0, 0x00], [0.039, 0x29], [0.094, 0x00], [0.333, 0x00], [0.383, 0x12], [0.433, 0x00],
                   [0.556, 0x00], [0.6, 0x21], [0.661, 0x00], [0.833, 0x00], [0.883, 0x0F], [0.933, 0x00], [1, 0x00]]
    ring(ctx, cx, cy, 0.69 * R, 0.56 * R, sweep(ctx, cx, cy, -90, streaks.map(function (p) { return [p[0], white(p[1])] })))
    ring(ctx, cx, cy, 0.985 * R, 0.03 * R, white(0x12))
    var dust = [[0.22, 0.16, 3, 115], [0.78, 0.64, 2, 102], [0.34, 0.84, 2, 89]]
    for (var d = 0; d < dust.length; ++d) {
        var p = dust[d]
        ctx.beginPath()
        ctx.arc(p[0] * s + p[2] / 2, p[1] * s + p[2] / 2, p[2] / 2, 0, 2 * Math.PI)
        ctx.fillStyle = white(p[3])
        ctx.fill()
    }
}

function sheen(ctx, w, h) {
    ctx.reset()
    var R = Math.min(w, h) / 2, cx = w / 2, cy = h / 2
    var stops = [[0, 0x00], [25 / 360, 0x1A], [55 / 360, 0x00], [0.5, 0x00], [205 / 360, 0x12], [235 / 360, 0x00], [1, 0x00]]
    ctx.beginPath()
    ctx.arc(cx, cy, R, 0, 2 * Math.PI)
    ctx.fillStyle = sweep(ctx, cx, cy, 210, stops.map(function (p) { return [p[0], white(p[1])] }))
    ctx.fill()
}

function roundRect(ctx, x1, y1, x2, y2, r) {
    ctx.beginPath()
    ctx.roundedRect(x1, y1, x2 - x1, y2 - y1, r, r)
}

function linear(ctx, x1, x2, colours) {
    var g = ctx.createLinearGradient(x1, 0, x2, 0)
    for (var i = 0; i < colours.length; ++i) {
        var c = colours[i]
        if (Array.isArray(c)) g.addColorStop(c[0], c[1])
        else g.addColorStop(i / (colours.length - 1), c)
    }
    return g
}

function shadowed(ctx, on) {
    ctx.shadowColor = on ? "#47000000" : "transparent"
    ctx.shadowBlur = on ? 10 : 0
}

// `top` is how far the canvas reaches above the turntable's square, in pixels.
function arm(ctx, k, top, angle, base) {
    ctx.reset()
    ctx.save()
    ctx.translate(0, top)
    ctx.scale(k, k)
    ctx.beginPath()
    ctx.arc(340, 36, 30, 0, 2 * Math.PI)
    ctx.fillStyle = base
    ctx.fill()
    ring(ctx, 340, 36, 29, 2, white(0x14))

    ctx.save()
    ctx.translate(340, 36)
    ctx.rotate(angle * Math.PI / 180)
    // arm shadow
    shadowed(ctx, true)
    roundRect(ctx, -3 + 4, -40 + 6, 3 + 4, 250 + 6, 3)
    ctx.fillStyle = "#47000000"
    ctx.fill()
    shadowed(ctx, false)
    // counterweight
    roundRect(ctx, -12, -46, 12, -16, 7)
    ctx.fillStyle = linear(ctx, -12, 12, [[0, "#FF8E8782"], [0.45, "#FFE6E0DB"], [1, "#FF9E9792"]])
    ctx.fill()
    // tube
    roundRect(ctx, -3, -40, 3, 250, 3)
    ctx.fillStyle = linear(ctx, -3, 3, ["#FFA9A29D", "#FFF4EFEB", "#FFB8B1AC"])
    ctx.fill()
    // headshell
    ctx.translate(0, 241)
    ctx.rotate(16 * Math.PI / 180)
    shadowed(ctx, true)
    roundRect(ctx, -11 + 4, -17 + 6, 11 + 4, 17 + 6, 5)
    ctx.fillStyle = "#47000000"
    ctx.fill()
    shadowed(ctx, false)
    roundRect(ctx, -11, -17, 11, 17, 5)
    ctx.fillStyle = linear(ctx, -11, 11, ["#FF2E2A27", "#FF4C4642", "#FF2E2A27"])
    ctx.fill()
    ctx.restore()

    // pivot cap
    // centred 0.3 of the half side towards the upper left, reaching half the square
    var cap = ctx.createRadialGradient(340 - 2.7, 36 - 2.7, 0, 340 - 2.7, 36 - 2.7, 9)
    cap.addColorStop(0, "#FFF4EFEB")
    cap.addColorStop(1, "#FF8E8782")
    ctx.beginPath()
    ctx.arc(340, 36, 9, 0, 2 * Math.PI)
    ctx.fillStyle = cap
    ctx.fill()
    ctx.restore()
}
