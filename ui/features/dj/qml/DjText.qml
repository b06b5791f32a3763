// A text in one of the mixer's styles (`djStyle` from DjPro.text, DjPro.mono or DjPro.cap).
// Always plain text: titles, artists and paths come from outside.
import QtQuick
import Kestova.Dj

Text {
    property djTextStyle djStyle: DjPro.text(12)
    font: djStyle.font
    color: djStyle.color
    lineHeightMode: Text.ProportionalHeight
    lineHeight: djStyle.heightFactor
    textFormat: Text.PlainText
}
