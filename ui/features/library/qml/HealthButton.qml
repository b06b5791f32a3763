// A pill button of the health screens, in one of three tones: "primary" (accent fill),
// "secondary" (hover fill, strong border) or "ghost" (no fill). Without an action it is drawn at
// half opacity and ignores clicks and keys.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views

Pressable {
    id: root
    property string label
    property string tone: "secondary"
    property int icon: 0
    readonly property color ink: tone === "primary" ? "#062320" : tone === "ghost" ? KvTheme.colors.textMuted : KvTheme.colors.text

    implicitHeight: 36
    implicitWidth: content.implicitWidth + 28
    radius: 999
    pressScale: 0.97
    semanticLabel: label
    opacity: actionable ? 1 : 0.5
    hoverColor: tone === "ghost" ? KvTheme.colors.hover : "transparent"

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        visible: root.tone !== "ghost"
        color: root.tone === "primary" ? "#35C9BD" : KvTheme.colors.hover
        border.width: 1
        border.color: root.tone === "primary" ? "#35C9BD" : KvTheme.colors.borderStrong
    }
    Row {
        id: content
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - 28)
        spacing: 6
        KvIcon {
            visible: root.icon !== 0
            icon: root.icon
            size: 18
            color: root.ink
            anchors.verticalCenter: parent.verticalCenter
        }
        KvText {
            width: Math.min(implicitWidth, root.width - 28 - (root.icon !== 0 ? 24 : 0))
            style: KvType.labelStrong
            size: 13
            color: root.ink
            elide: Text.ElideRight
            maximumLineCount: 1
            text: root.label
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
