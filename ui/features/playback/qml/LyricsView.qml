// The lyrics panel of the player screens. Hosts set `fontSize` (the synced lines; plain lines use
// 0.72 of it) and the three paddings around the line list (its bottom is fixed: 160 for synced
// lyrics, 48 for plain ones). The now-playing panel uses fontSize 26 and paddings of 18; the phone
// player 22 and none. `container` is optional (else the one of the QML engine).
//
// Synced lyrics follow the playing line (the current one bright, those before at 0.32, after at
// 0.5) and a tap on a line seeks there; plain lyrics are a still list; without lyrics the panel
// offers to search, to search the web or to import a file. All outside text is plain text.
import QtQuick
import Qt5Compat.GraphicalEffects
import Kestova.Design
import Kestova.L10n
import Kestova.Controls
import Kestova.Views
import Kestova.Playback

Item {
    id: root
    // The colour set it draws with: the theme's, or the dark player's fixed dark set.
    property var colors: KvTheme.colors

    property alias container: model.container
    property real fontSize: 26
    property real padLeft: 0
    property real padTop: 0
    property real padRight: 0
    readonly property alias model: model

    LyricsViewModel {
        id: model
        objectName: "lyricsModel"
        onImportHadNoLyrics: KvToasts.show(root, L10n.texts.lyricsFileEmpty)
    }
    InterpolatedPosition {
        id: position
        position: model.positionMs
        duration: model.durationMs
        playing: model.moving
        rate: model.rate
        onShownChanged: model.setPosition(shown)
    }

    function openSearch() {
        var c = searchDialog.createObject(root.Window.window ? root.Window.window.contentItem : root)
        if (c) c.open()
    }
    Component {
        id: searchDialog
        LyricsSearchDialog {
            container: root.container
            colors: root.colors
            onClosed: destroy()
        }
    }

    // ---- synced view
    Column {
        anchors.fill: parent
        visible: model.mode === "synced"

        Item {
            id: syncedArea
            // The software renderer has no shader effects: the list then shows without its fade.
            readonly property bool masked: GraphicsInfo.api !== GraphicsInfo.Software
            width: parent.width
            height: parent.height - footer.height

            ListView {
                id: syncedList
                objectName: "syncedLines"
                anchors.fill: parent
                // Faded at both edges through its layer (so it stays visible and takes taps).
                layer.enabled: syncedArea.masked
                layer.effect: OpacityMask { maskSource: fade }
                model: root.model.mode === "synced" ? root.model.lines : []
                topMargin: root.padTop
                bottomMargin: 160
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                cacheBuffer: 400
                delegate: Pressable {
                    id: row
                    required property var modelData
                    required property int index
                    readonly property int current: root.model.currentIndex
                    x: root.padLeft
                    width: syncedList.width - root.padLeft - root.padRight
                    height: line.height + 12
                    radius: 10
                    hoverColor: root.colors.hover
                    pressScale: 0.99
                    semanticLabel: modelData.text
                    onTapped: root.model.seekToLine(index)
                    KvText {
                        color: root.colors.text
                        id: line
                        y: 6
                        width: parent.width
                        wrapMode: Text.Wrap
                        style: KvType.display
                        size: root.fontSize
                        heightFactor: 1.25
                        text: row.modelData.text
                        opacity: row.index === row.current ? 1.0 : (row.index < row.current ? 0.32 : 0.5)
                        Behavior on opacity {
                            NumberAnimation {
                                duration: KvMotion.reduced ? 120 : 160
                                easing.type: Easing.Bezier
                                easing.bezierCurve: KvMotion.standard
                            }
                        }
                    }
                }
                NumberAnimation {
                    id: follow
                    target: syncedList
                    property: "contentY"
                    duration: 420
                    easing.type: Easing.Bezier
                    easing.bezierCurve: KvMotion.standard
                }
                // Scrolls the current line (line 0 before the first) to 30 % of the height; a line
                // that is not built (far away after a seek) gives no scroll.
                function followLine(index) {
                    var item = itemAtIndex(Math.max(0, index))
                    if (!item) return
                    var top = originY - topMargin
                    var bottom = Math.max(top, originY + contentHeight + bottomMargin - height)
                    var target = Math.min(Math.max(item.y - height * 0.3, top), bottom)
                    follow.stop()
                    if (KvMotion.reduced) {
                        contentY = target
                    } else {
                        follow.to = target
                        follow.start()
                    }
                }
                Connections {
                    target: root.model
                    function onCurrentIndexChanged() { Qt.callLater(syncedList.followLine, root.model.currentIndex) }
                }
                // New lyrics start at the line of the position.
                onCountChanged: Qt.callLater(syncedList.followLine, root.model.currentIndex)
            }
            Rectangle {
                id: fade
                anchors.fill: parent
                visible: false
                gradient: Gradient {
                    GradientStop { position: 0.0; color: "transparent" }
                    GradientStop { position: 0.08; color: "black" }
                    GradientStop { position: 0.86; color: "black" }
                    GradientStop { position: 1.0; color: "transparent" }
                }
            }
        }
        LyricsFooter {
            id: footer
            width: parent.width
            label: model.source === "" ? "" : model.source + L10n.texts.lyricsClickLine
        }
    }

    // ---- plain view
    Column {
        anchors.fill: parent
        visible: model.mode === "plain"
        ListView {
            id: plainList
            objectName: "plainLines"
            width: parent.width
            height: parent.height - plainFooter.height
            clip: true
            model: root.model.mode === "plain" ? root.model.lines : []
            topMargin: root.padTop
            bottomMargin: 48
            boundsBehavior: Flickable.StopAtBounds
            delegate: KvText {
                required property var modelData
                x: root.padLeft
                width: plainList.width - root.padLeft - root.padRight
                wrapMode: Text.Wrap
                style: KvType.display
                size: root.fontSize * 0.72
                heightFactor: 1.35
                opacity: 0.86
                text: modelData.text === "" ? " " : modelData.text
            }
        }
        LyricsFooter {
            id: plainFooter
            width: parent.width
            label: model.source
        }
    }

    // ---- no lyrics
    Column {
        objectName: "noLyrics"
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 680)
        spacing: 14
        visible: model.mode === "none"
        KvIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            icon: 0xE660
            size: 40
            color: root.colors.textFaint
        }
        KvText {
            color: root.colors.text
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            style: KvType.title
            text: L10n.texts.lyricsNone
        }
        // The three actions, centred, wrapping onto further centred rows when the width is short.
        Item {
            id: actions
            visible: model.showActions
            width: parent.width
            height: implicitHeight
            function relayout() {
                var items = [searchAction, webAction, importAction]
                var rows = [[]], widths = [0]
                for (var i = 0; i < items.length; ++i) {
                    var r = rows.length - 1
                    if (rows[r].length > 0 && widths[r] + 8 + items[i].width > width) {
                        rows.push([]); widths.push(0); ++r
                    }
                    widths[r] += (rows[r].length > 0 ? 8 : 0) + items[i].width
                    rows[r].push(items[i])
                }
                var y = 0
                for (var k = 0; k < rows.length; ++k) {
                    var x = Math.max(0, (width - widths[k]) / 2)
                    for (var j = 0; j < rows[k].length; ++j) {
                        rows[k][j].x = x; rows[k][j].y = y
                        x += rows[k][j].width + 8
                    }
                    y += 38 + 8
                }
                implicitHeight = y - 8
            }
            onWidthChanged: relayout()
            Component.onCompleted: relayout()
            LyricsAction { id: searchAction; icon: 0xE30C; text: L10n.texts.lyricsSearch; onTapped: root.openSearch() }
            LyricsAction {
                id: webAction
                icon: 0xE288
                text: L10n.texts.lyricsSearchWeb
                onTapped: model.searchWeb(L10n.texts.artistUnknown, L10n.texts.lyricsWebWord)
            }
            LyricsAction { id: importAction; icon: 0xE61E; text: L10n.texts.lyricsImport; onTapped: model.importFile("LRC") }
        }
    }

    component LyricsFooter: Item {
        property string label
        readonly property bool buttons: model.showButtons
        height: label === "" && !buttons ? 0 : 44
        visible: height > 0
        Row {
            x: root.padLeft
            width: parent.width - root.padLeft - root.padRight
            height: parent.height
            spacing: 8
            KvIcon {
                color: root.colors.textMuted
                anchors.verticalCenter: parent.verticalCenter
                icon: 0xE23A
                size: 16
            }
            KvText {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 24 - (buttons ? 80 : 0)
                style: KvType.caption
                color: root.colors.textMuted
                elide: Text.ElideRight
                maximumLineCount: 1
                text: label
            }
            IconButton {
                iconColor: root.colors.textMuted
                objectName: "findOtherLyrics"
                visible: buttons
                anchors.verticalCenter: parent.verticalCenter
                icon: 0xE30C
                label: L10n.texts.lyricsFindOther
                onTapped: root.openSearch()
            }
            IconButton {
                iconColor: root.colors.textMuted
                objectName: "deleteLyrics"
                visible: buttons
                anchors.verticalCenter: parent.verticalCenter
                icon: 0xE4A6
                label: L10n.texts.lyricsDelete
                onTapped: model.forget()
            }
        }
    }

    component LyricsAction: Pressable {
        id: action
        property int icon
        property string text
        width: Math.min(actionRow.implicitWidth + 28, actions.width)
        height: 38
        onWidthChanged: Qt.callLater(actions.relayout)
        radius: 999
        hoverColor: root.colors.hover
        semanticLabel: text
        Rectangle {
            anchors.fill: parent
            radius: 999
            color: "transparent"
            border.width: 1
            border.color: root.colors.borderStrong
        }
        Row {
            id: actionRow
            anchors.centerIn: parent
            spacing: 8
            KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: action.icon; size: 16; color: root.colors.text }
            KvText {
                color: root.colors.text
                anchors.verticalCenter: parent.verticalCenter
                style: KvType.labelStrong
                size: 13
                elide: Text.ElideRight
                maximumLineCount: 1
                text: action.text
            }
        }
    }
}
