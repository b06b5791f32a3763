// One line (or more) of text in the tools' text style: set `tk` from `Tk.text(size, options)`.
// Plain text always: the tools show file names and error texts from outside.
import QtQuick
import Kestova.ToolsStyle

Text {
    property tkTextStyle tk: Tk.text(13)
    font: tk.font
    color: tk.color
    lineHeightMode: Text.ProportionalHeight
    lineHeight: tk.lineHeight > 0 ? tk.lineHeight : 1
    textFormat: Text.PlainText
}
