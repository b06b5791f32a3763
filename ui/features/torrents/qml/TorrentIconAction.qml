// A 32 px square button with an 18 px icon and a tooltip (also its semantic label); at 0.4
// opacity and inert without an action.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views

Pressable {
    id: root
    property int icon: 0
    width: 32
    height: 32
    radius: 8
    hoverColor: KvTheme.colors.hover
    semanticLabel: tooltip
    opacity: actionable ? 1 : 0.4
    KvIcon { anchors.centerIn: parent; icon: root.icon; size: 18; color: KvTheme.colors.textMuted }
}
