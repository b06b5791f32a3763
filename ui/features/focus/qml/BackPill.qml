// A back control: an arrow and a word, labelled "Back".
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views

Pressable {
    id: pill
    property string label
    width: row.width + 24
    height: 34
    radius: 17
    hoverColor: KvTheme.colors.hover
    semanticLabel: L10n.texts.fcBack
    Rectangle { anchors.fill: parent; radius: 17; color: "transparent"; border.width: 1; border.color: KvTheme.colors.border }
    Row {
        id: row
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.regular(0xE058); size: 16; color: KvTheme.colors.text }
        KvText { anchors.verticalCenter: parent.verticalCenter; style: KvType.labelStrong; text: pill.label }
    }
}
