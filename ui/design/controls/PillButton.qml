// The pill button of every screen: an optional icon, then the label on one line, fully rounded.
//
// `filled` draws it with `fill` (the accent unless a screen gives its play colour) and no border;
// outlined draws `outlineFill` (none by default) inside a one-pixel `borderColor` line, with the
// hover fill under the pointer. `size` sets its height and the icon, label and padding that go with
// it: "small" 36, "medium" 40, "large" 42 and "phone" 52 pixels. `colors` is the token set of the
// surrounding view. Without an action it is drawn at `dim` opacity and does nothing; a button
// narrower than its content elides its label.
import QtQuick
import Kestova.Design

Pressable {
    id: root
    property string label
    property int icon: 0
    property bool filled: true
    property string size: "small"
    property var colors: KvTheme.colors
    property color fill: colors.accent
    property color ink: filled ? KvTheme.onAccent : colors.text
    property color outlineFill: "transparent"
    property color borderColor: colors.borderStrong
    property real minWidth: 0
    property real dim: 0.5

    readonly property var metrics: ({
        small: { height: 36, icon: 16, label: 13.5, padding: 32 },
        medium: { height: 40, icon: 18, label: 13.5, padding: 36 },
        large: { height: 42, icon: 20, label: 14, padding: 40 },
        phone: { height: 52, icon: 20, label: 15, padding: 40 }
    })[size] || ({ height: 36, icon: 16, label: 13.5, padding: 32 })
    readonly property real iconRoom: glyph.visible ? glyph.width + row.spacing : 0

    implicitHeight: metrics.height
    implicitWidth: Math.max(minWidth, iconRoom + labelText.implicitWidth + metrics.padding)
    radius: 999
    semanticLabel: label
    opacity: actionable ? 1 : dim
    hoverColor: filled ? "transparent" : colors.hover

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.filled ? root.fill : root.outlineFill
        border.width: root.filled ? 0 : 1
        border.color: root.borderColor
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        KvIcon {
            id: glyph
            visible: root.icon !== 0
            icon: root.icon
            size: root.metrics.icon
            color: root.ink
            anchors.verticalCenter: parent.verticalCenter
        }
        KvText {
            id: labelText
            width: Math.min(implicitWidth, root.width - root.metrics.padding - root.iconRoom)
            style: KvType.labelStrong
            size: root.metrics.label
            color: root.ink
            elide: Text.ElideRight
            maximumLineCount: 1
            text: root.label
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
