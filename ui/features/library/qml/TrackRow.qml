// One row of the tracks list. Its cells follow the header's columns; a row whose page has not
// arrived yet shows placeholder bars. The list handles the pointer over its rows (presses, taps,
// the menu button, hover) and tells the row whether it is hovered; the row handles only its heart.
// Rows are recycled as the list scrolls, so everything a row shows is bound to its roles.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Playback

Item {
    id: row
    required property int index
    required property bool loaded
    required property string title
    required property string artist
    required property string artistLabel
    required property string album
    required property string format
    required property string duration
    required property bool favorite
    required property bool missing
    required property string cover
    required property bool chosen
    required property bool playing
    required property bool isCursor
    required property double itemId

    property bool compact: false
    property bool hovered: false
    property real columnTitle: 200
    property real columnArtist: 120
    property real columnAlbum: 120

    signal heart(int row)

    Accessible.role: Accessible.Row
    Accessible.name: title + ", " + artistLabel
    Accessible.selected: chosen
    opacity: missing ? 0.72 : 1

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: row.playing ? KvTheme.colors.currentRow
             : row.chosen ? KvTheme.colors.accentSoft
             : row.hovered ? KvTheme.colors.hover : "transparent"
        border.width: row.isCursor && row.ListView.view && row.ListView.view.activeFocus ? 1 : 0
        border.color: KvTheme.colors.accentLine
    }

    Row {
        anchors.fill: parent
        // 1. number, or the playing bars
        Item {
            width: 40; height: parent.height
            RowText {
                anchors.centerIn: parent
                visible: !row.playing
                mono: true
                color: KvTheme.colors.textFaint
                text: row.index + 1
            }
            Loader {
                anchors.centerIn: parent
                active: row.playing
                sourceComponent: LivePlayingBars { size: 15; color: KvTheme.colors.play }
            }
        }
        // 2. cover and title
        Item {
            width: row.columnTitle; height: parent.height
            Rectangle {
                id: art
                x: 8
                width: 32; height: 32; radius: 6
                anchors.verticalCenter: parent.verticalCenter
                color: KvTheme.colors.placeholder
                clip: true
                Image {
                    anchors.fill: parent
                    visible: row.cover.length > 0
                    source: KvViews.fileUrl(row.cover)
                    sourceSize: Qt.size(64, 64)
                    asynchronous: true
                    fillMode: Image.PreserveAspectCrop
                }
            }
            Column {
                x: art.x + art.width + 10
                width: parent.width - x - 8
                anchors.verticalCenter: parent.verticalCenter
                Rectangle { visible: !row.loaded; width: parent.width * 0.6; height: 10; radius: 5; color: KvTheme.colors.placeholder }
                RowText {
                    visible: row.loaded
                    width: parent.width
                    font.pixelSize: 14
                    color: row.playing ? KvTheme.colors.accent : KvTheme.colors.text
                    text: row.title
                }
                KvText {
                    visible: row.missing
                    width: parent.width
                    elide: Text.ElideRight
                    style: KvType.caption
                    color: KvTheme.colors.warning
                    text: L10n.texts.trackFileMissing + " · " + L10n.texts.trackLocate
                }
            }
        }
        Cell { width: row.columnArtist; value: row.artist }
        Cell { width: row.columnAlbum; visible: !row.compact; value: row.album }
        Cell { width: 110; visible: !row.compact; value: row.format; mono: true }
        Cell { width: 60; value: row.duration; alignRight: true; mono: true }
        Item {
            width: 36; height: parent.height
            IconButton {
                objectName: "rowHeart"
                anchors.centerIn: parent
                visible: row.loaded
                icon: KvIcons.regular(0xE2A8)
                alternate: KvIcons.fill(0xE2A8)
                showAlternate: row.favorite
                iconColor: row.favorite ? KvTheme.colors.accent : KvTheme.colors.textFaint
                label: row.favorite ? L10n.texts.heartRemove : L10n.texts.heartAdd
                onTapped: row.heart(row.index)
            }
        }
    }

    // Row texts are many: a plain Text with its font set once, no line-height or spacing rules.
    component RowText: Text {
        property bool mono: false
        textFormat: Text.PlainText
        font.family: mono ? KvType.mono.font.family : KvType.bodySm.font.family
        font.pixelSize: mono ? 12 : 13
        color: KvTheme.colors.textSecondary
        elide: Text.ElideRight
    }

    component Cell: Item {
        property string value
        property bool alignRight: false
        property bool mono: false
        height: parent.height
        RowText {
            anchors.verticalCenter: parent.verticalCenter
            x: 8
            width: parent.width - 16
            visible: row.loaded
            horizontalAlignment: parent.alignRight ? Text.AlignRight : Text.AlignLeft
            mono: parent.mono
            text: parent.value.length > 0 ? parent.value : "—"
        }
    }
}
