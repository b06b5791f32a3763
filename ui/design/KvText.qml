// Text in one of the KvType styles: `style` gives family, weight, size, line height and letter
// spacing; `size` and `heightFactor` may be set apart from it. Always plain text.
import QtQuick
import Kestova.Design

Text {
    property var style: KvType.body
    property real size: style.size
    property real heightFactor: style.heightFactor

    font.family: style.font.family
    font.weight: style.weight
    font.pointSize: size * 0.75  // 96 logical px per inch: the size in px
    font.letterSpacing: style.letterSpacing
    lineHeightMode: Text.FixedHeight
    lineHeight: Math.round(size * heightFactor)
    textFormat: Text.PlainText
    color: KvTheme.colors.text
}
