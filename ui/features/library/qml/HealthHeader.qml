// The header of a health screen: the title over a muted subtitle.
import QtQuick
import Kestova.Design
import Kestova.Views

Column {
    id: root
    property string title
    property string subtitle
    spacing: 2
    KvText { width: root.width; style: KvType.display; wrapMode: Text.Wrap; text: root.title }
    KvText {
        width: root.width
        style: KvType.bodySm
        color: KvTheme.colors.textMuted
        wrapMode: Text.Wrap
        text: root.subtitle
    }
}
