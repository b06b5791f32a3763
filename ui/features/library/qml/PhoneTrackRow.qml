// One track of a phone list, 76 high: the leading view (or the cover, carrying the playing bars
// when `current`), the title over the artist or the not-found line, the trailing text (or the
// format label) and a "More options" button. Rows of one group read as one block: 24 at the
// group's outer corners (`first`, `last`), 6 elsewhere. A tap is `tapped`; a long press and the
// more button are `more`.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Covers
import Kestova.L10n
import Kestova.Views
import Kestova.Playback

Pressable {
    id: row
    property double itemId: 0
    property string title
    property string artist
    property string format
    property bool missing: false
    property string cover
    property bool current: false
    property bool first: false
    property bool last: false
    property Component leading: null
    property string trailing: ""
    property string moreKey: ""
    signal more()

    readonly property var t: L10n.texts
    readonly property string artistLabel: artist.length > 0 ? artist : t.artistUnknown
    readonly property color base: KvTheme.colors.dark ? KvTheme.colors.surface
        : Qt.tint(KvTheme.colors.background, Qt.rgba(KvTheme.colors.text.r, KvTheme.colors.text.g, KvTheme.colors.text.b, 0.055))
    readonly property color fill: current ? Qt.tint(base, Qt.rgba(KvTheme.colors.play.r, KvTheme.colors.play.g, KvTheme.colors.play.b, 0.14)) : base

    height: 76
    pressScale: 0.985
    radius: 6
    opacity: missing ? 0.72 : 1
    semanticLabel: title + ", " + artistLabel
    onLongPressed: row.more()

    // Each half carries its own corner radius (a rectangle has one radius for its four corners).
    Item {
        width: parent.width
        height: parent.height / 2
        clip: true
        Rectangle {
            width: parent.width
            height: row.height
            radius: row.first ? 24 : 6
            color: row.fill
            Behavior on color { ColorAnimation { duration: 160 } }
        }
    }
    Item {
        y: parent.height / 2
        width: parent.width
        height: parent.height / 2
        clip: true
        Rectangle {
            y: -row.height / 2
            width: parent.width
            height: row.height
            radius: row.last ? 24 : 6
            color: row.fill
            Behavior on color { ColorAnimation { duration: 160 } }
        }
    }

    Component {
        id: bars
        LivePlayingBars { size: 18; color: "white" }
    }

    Row {
        x: 11
        width: parent.width - 11
        height: parent.height
        spacing: 12
        Loader {
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: row.leading
            active: row.leading !== null
            visible: active
        }
        CoverArt {
            anchors.verticalCenter: parent.verticalCenter
            visible: row.leading === null
            size: 54
            radius: 14
            seed: row.itemId
            path: row.cover
            overlay: row.current ? bars : null
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - x - trailingText.width - moreButton.width - 12
            spacing: 2
            KvText {
                objectName: "rowTitle"
                width: parent.width
                style: KvType.labelStrong
                size: 15.5
                elide: Text.ElideRight
                maximumLineCount: 1
                color: row.current ? KvTheme.colors.playText : KvTheme.colors.text
                text: row.title
            }
            KvText {
                objectName: "rowSubtitle"
                width: parent.width
                style: KvType.bodySm
                elide: Text.ElideRight
                maximumLineCount: 1
                color: row.missing ? KvTheme.colors.warning : KvTheme.colors.textMuted
                text: row.missing ? row.t.trackFileMissing + " · " + row.t.trackLocate : row.artistLabel
            }
        }
        KvText {
            id: trailingText
            objectName: "rowTrailing"
            anchors.verticalCenter: parent.verticalCenter
            style: KvType.mono
            size: 12
            color: KvTheme.colors.textMuted
            text: row.trailing.length > 0 ? row.trailing : row.format
            width: text.length > 0 ? implicitWidth : 0
        }
        Pressable {
            id: moreButton
            objectName: row.moreKey
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 56
            radius: 999
            pressScale: 0.85
            semanticLabel: row.t.playlistMoreOptions
            onTapped: row.more()
            KvIcon { anchors.centerIn: parent; icon: KvIcons.regular(0xE1FE); size: 20; color: KvTheme.colors.textMuted }
        }
    }
}
