// "Continue" on the Get home: up to three resume cards, or the empty line.
import QtQuick
import Kestova.Design
import Kestova.L10n
import Kestova.Views

Column {
    id: root
    property var items: []
    signal open(int index)
    signal library()
    spacing: 12

    SectionHead { width: parent.width; title: L10n.texts.getContinue; actionLabel: L10n.texts.getOpenLibrary; onAction: root.library() }
    KvText {
        visible: root.items.length === 0
        width: parent.width
        style: KvType.bodySm
        color: KvTheme.colors.textMuted
        wrapMode: Text.WordWrap
        text: L10n.texts.getContinueEmpty
    }
    Row {
        visible: root.items.length > 0
        spacing: 14
        Repeater {
            model: root.items
            ContinueCard {
                required property var modelData
                required property int index
                width: (root.width - 28) / 3
                item: modelData
                onTriggered: root.open(index)
            }
        }
    }
}
