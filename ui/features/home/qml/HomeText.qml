// The music home's text styles: "page" (44 px, line height 1.1, weight 600), "section" (26, 1.2,
// 600), "cardTitle" (17, 600) and "cardSub" (14.5); `size` may still be set apart. Plain text.
import QtQuick
import Kestova.Design
import Kestova.Views

KvText {
    property string role: "cardSub"
    style: role === "page" ? KvType.displayXl
         : role === "section" ? KvType.display
         : role === "cardTitle" ? KvType.title : KvType.body
    size: role === "page" ? 44 : role === "section" ? 26 : role === "cardTitle" ? 17 : 14.5
    heightFactor: role === "page" ? 1.1 : role === "section" ? 1.2 : style.heightFactor
    font.weight: role === "cardSub" ? style.weight : 600
    color: KvTheme.colors.text
    elide: Text.ElideRight
}
