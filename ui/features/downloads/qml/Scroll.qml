// The scrolling page of the downloads screens: an optional Back row (to "/get") and 20 px of
// space, then the content. Margins 16/8/16 in the compact layout (below 600 px), 48/24 otherwise.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Downloads

Flickable {
    id: page
    property bool showBack: false
    default property alias content: body.data
    readonly property bool compact: width < 600
    readonly property real side: compact ? 16 : 48

    objectName: "downloadsScroll"
    clip: true
    contentWidth: width
    contentHeight: column.implicitHeight + (compact ? 8 + 16 : 48)
    boundsBehavior: Flickable.StopAtBounds

    GetActions { id: actions }

    Column {
        id: column
        x: page.side
        y: page.compact ? 8 : 24
        width: page.width - 2 * page.side
        spacing: 0

        Pressable {
            objectName: "downloadsBack"
            visible: page.showBack
            width: backRow.implicitWidth + 12
            height: visible ? 32 : 0
            radius: 8
            hoverColor: KvTheme.colors.hover
            semanticLabel: L10n.texts.dlBack
            onTapped: actions.go("/get")
            Row {
                id: backRow
                anchors.verticalCenter: parent.verticalCenter
                x: 6
                spacing: 6
                KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.regular(0xE058); size: 16; color: KvTheme.colors.textSecondary }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: L10n.texts.dlBack
                    textFormat: Text.PlainText
                    color: KvTheme.colors.textSecondary
                    font.family: KvType.family
                    font.pixelSize: 13
                }
            }
        }
        Item { width: 1; height: page.showBack ? 20 : 0 }
        Column {
            id: body
            width: parent.width
        }
    }
}
