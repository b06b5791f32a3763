// One StateAction ({ label, onTap, primary, icon }) as a pill button; `compact` for error cards.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views

Pressable {
    id: root

    property string label
    property int icon: 0
    property bool primary: false
    property bool compact: false

    readonly property real side: compact ? 14 : 20
    readonly property color fill: primary && !compact ? KvTheme.accent
                                  : primary ? KvTheme.colors.surfaceRaised : "transparent"
    readonly property color edge: primary && !compact ? "transparent"
                                  : !primary && compact ? "transparent" : KvTheme.colors.borderStrong
    readonly property color ink: primary && !compact ? KvTheme.onAccent
                                 : !primary && compact ? KvTheme.colors.textSecondary : KvTheme.colors.text
    readonly property color glyphInk: primary && !compact ? KvTheme.onAccent : KvTheme.colors.text

    implicitHeight: compact ? 34 : 42
    implicitWidth: content.implicitWidth + 2 * side
    radius: height / 2
    pressScale: 0.97
    semanticLabel: label

    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        color: root.fill
        border.width: 1
        border.color: root.edge
    }
    Row {
        id: content
        anchors.centerIn: parent
        spacing: root.icon !== 0 ? 6 : 0
        width: Math.min(implicitWidth, root.width - 2 * root.side)
        KvIcon {
            visible: root.icon !== 0
            anchors.verticalCenter: parent.verticalCenter
            icon: root.icon
            size: 18
            color: root.glyphInk
        }
        KvText {
            anchors.verticalCenter: parent.verticalCenter
            style: KvType.labelStrong
            size: root.compact ? 13 : 14
            text: root.label
            color: root.ink
            elide: Text.ElideRight
            maximumLineCount: 1
            width: Math.min(implicitWidth, root.width - 2 * root.side - (root.icon !== 0 ? 24 : 0))
        }
    }
}
