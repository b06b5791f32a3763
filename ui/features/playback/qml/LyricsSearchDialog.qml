// The modal lyrics search over a scrim: title and artist fields, the candidates of the online
// sources, and Cancel / Search. A tap on a candidate keeps its lyrics for the queue's current entry
// and closes the dialog. Escape, Cancel and a tap on the scrim close it; answers that arrive after
// that are dropped. Create it with the window's content item as parent, then call open().
import QtQuick
import Kestova.Design
import Kestova.L10n
import Kestova.Controls
import Kestova.Views
import Kestova.Playback

Item {
    id: dialog
    // The colour set it draws with: the theme's, or the dark player's fixed dark set.
    property var colors: KvTheme.colors

    property alias container: search.container
    readonly property alias model: search
    signal closed()

    anchors.fill: parent
    visible: false
    z: 200

    readonly property color accent: KvTheme.accent

    LyricsSearchModel {
        id: search
        onFinished: dialog.close()
    }

    function open() {
        search.begin(L10n.texts.artistUnknown, L10n.texts.lyricsSynced, L10n.texts.lyricsText)
        titleField.text = search.initialTitle
        artistField.text = search.initialArtist
        visible = true
        titleField.input.forceActiveFocus()
    }
    function close() {
        if (!visible) return
        search.close()
        visible = false
        closed()
    }
    function start() { search.search(titleField.text, artistField.text) }

    Rectangle {
        anchors.fill: parent
        color: dialog.colors.scrim
        MouseArea { anchors.fill: parent; onClicked: dialog.close() }
    }
    Rectangle {
        id: box
        objectName: "lyricsSearchDialog"
        width: Math.min(480 + 48, parent.width - 48)
        height: content.implicitHeight + 48
        anchors.centerIn: parent
        radius: 18
        color: dialog.colors.surfaceRaised
        border.color: dialog.colors.popupBorder
        Keys.onEscapePressed: dialog.close()
        MouseArea { anchors.fill: parent }

        Column {
            id: content
            x: 24; y: 24
            width: parent.width - 48
            spacing: 12

            KvText { color: dialog.colors.text; width: parent.width; style: KvType.heading; text: L10n.texts.lyricsSearch }
            SearchField { id: titleField; objectName: "lyricsTitleField"; width: parent.width; hint: L10n.texts.lyricsTitleField }
            SearchField { id: artistField; objectName: "lyricsArtistField"; width: parent.width; hint: L10n.texts.lyricsArtistField }

            Item {
                width: parent.width
                height: 40
                visible: search.busy
                BusyDots { anchors.centerIn: parent }
            }
            KvText {
                objectName: "lyricsNoneFound"
                width: parent.width
                visible: !search.busy && search.searched && search.results.length === 0
                horizontalAlignment: Text.AlignHCenter
                style: KvType.bodySm
                color: dialog.colors.textMuted
                text: L10n.texts.lyricsNoneFound
            }
            ListView {
                id: results
                objectName: "lyricsResults"
                width: parent.width
                height: Math.min(contentHeight, 320)
                visible: !search.busy && search.results.length > 0
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: search.results
                delegate: Pressable {
                    id: row
                    required property var modelData
                    required property int index
                    width: results.width
                    height: 52
                    radius: 10
                    hoverColor: dialog.colors.hover
                    enabled: search.picking < 0
                    semanticLabel: modelData.track
                    onTapped: search.pick(index)
                    Column {
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 20 - trailing.width - 8
                        spacing: 2
                        KvText { color: dialog.colors.text; width: parent.width; style: KvType.labelStrong; elide: Text.ElideRight; maximumLineCount: 1; text: row.modelData.track }
                        KvText {
                            width: parent.width
                            style: KvType.caption
                            color: dialog.colors.textMuted
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            text: row.modelData.detail
                        }
                    }
                    Item {
                        id: trailing
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(clock.implicitWidth, 20)
                        height: 20
                        BusyDots { anchors.centerIn: parent; visible: search.picking === row.index }
                        KvText {
                            id: clock
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            visible: search.picking !== row.index && row.modelData.hasDuration
                            style: KvType.monoStyle(11.5, 500)
                            color: dialog.colors.textMuted
                            text: KvViews.formatClock(row.modelData.durationMs)
                        }
                    }
                }
            }
            Row {
                anchors.right: parent.right
                spacing: 10
                DialogButton { label: L10n.texts.cancel; onTapped: dialog.close() }
                DialogButton {
                    objectName: "lyricsSearchButton"
                    label: L10n.texts.lyricsSearchButton
                    filled: true
                    enabled: !search.busy
                    onTapped: dialog.start()
                }
            }
        }
    }

    component SearchField: Rectangle {
        id: field
        property alias text: input.text
        property alias input: input
        property string hint
        height: 40
        radius: 8
        color: dialog.colors.surface
        border.width: input.activeFocus ? 2 : 1
        border.color: input.activeFocus ? dialog.accent : dialog.colors.border
        TextInput {
            id: input
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            verticalAlignment: TextInput.AlignVCenter
            clip: true
            selectByMouse: true
            color: dialog.colors.text
            cursorDelegate: Rectangle { width: 2; color: dialog.accent; visible: input.cursorVisible }
            selectionColor: dialog.colors.accentSoft
            font.family: KvType.body.font.family
            font.pixelSize: 14
            activeFocusOnTab: true
            onAccepted: dialog.start()
            Keys.onEscapePressed: dialog.close()
        }
        KvText {
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            visible: input.text.length === 0
            style: KvType.body
            color: dialog.colors.textFaint
            text: field.hint
        }
    }

    component DialogButton: Pressable {
        id: button
        property string label
        property bool filled: false
        width: buttonText.implicitWidth + 32
        height: 36
        radius: 999
        hoverColor: filled ? "transparent" : dialog.colors.hover
        semanticLabel: label
        opacity: enabled ? 1 : 0.5
        Rectangle {
            anchors.fill: parent
            radius: 999
            visible: button.filled
            color: KvTheme.accent
        }
        KvText {
            id: buttonText
            anchors.centerIn: parent
            style: KvType.labelStrong
            color: button.filled ? "#062320" : dialog.colors.text
            text: button.label
        }
    }

    component BusyDots: Row {
        id: dots
        spacing: 4
        Repeater {
            model: 3
            Rectangle {
                required property int index
                width: 6; height: 6; radius: 3
                color: dialog.accent
                SequentialAnimation on opacity {
                    loops: Animation.Infinite
                    running: dots.visible && !KvMotion.reduced
                    PauseAnimation { duration: index * 120 }
                    NumberAnimation { from: 0.3; to: 1; duration: 300 }
                    NumberAnimation { from: 1; to: 0.3; duration: 300 }
                    PauseAnimation { duration: (2 - index) * 120 }
                }
            }
        }
    }
}
