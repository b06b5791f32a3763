// A button of the media panel: primary (accent fill, dark label) or secondary (raised surface,
// divider border). Without an action (`actionable: false`) it is drawn at half opacity.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views

Pressable {
    id: button
    property string label
    property bool primary: false

    height: 38
    radius: 12
    semanticLabel: label
    opacity: actionable ? 1 : 0.5

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: button.primary ? KvTheme.accent : KvTheme.colors.surfaceRaised
        border.width: button.primary ? 0 : 1
        border.color: KvTheme.colors.divider
    }
    KvText {
        anchors.centerIn: parent
        width: parent.width - 20
        horizontalAlignment: Text.AlignHCenter
        style: KvType.labelStrong
        maximumLineCount: 1
        elide: Text.ElideRight
        color: button.primary ? KvTheme.onAccent : KvTheme.colors.text
        text: button.label
    }
}
