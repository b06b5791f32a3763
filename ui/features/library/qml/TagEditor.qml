// The tag editor dialog over its screen: open(item[, frameAt]) shows it; `finished(result)` gives
// the saved item, the item of a cover change, or null. The view model (TagEditorModel) loads,
// checks and saves; this view lays out the header, chips, cover column, fields and footer.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Library

Item {
    id: dialog
    objectName: "tagEditor"
    visible: false
    z: 300
    property var editorItem: null
    property real frameAt: -1
    signal finished(var result)
    readonly property var t: L10n.texts

    function open(item, at) {
        frameAt = at === undefined ? -1 : at
        editorItem = item
        loader.active = false
        loader.active = true
        visible = true
    }

    Rectangle {
        anchors.fill: parent
        color: KvTheme.colors.scrim
        MouseArea { anchors.fill: parent; onClicked: if (loader.item) loader.item.model.close() }
    }

    Loader {
        id: loader
        active: false
        anchors.centerIn: parent
        width: Math.min(760, dialog.width - 48)
        height: Math.min(820, dialog.height - 48)
        sourceComponent: Rectangle {
            id: box
            property alias model: editor
            radius: 18
            color: KvTheme.colors.surfaceRaised
            border.color: KvTheme.colors.popupBorder
            focus: true
            Keys.onEscapePressed: editor.close()
            MouseArea { anchors.fill: parent }

            TagEditorModel {
                id: editor
                host: dialog
                item: dialog.editorItem
                frameAt: dialog.frameAt
                onClosed: (result) => { dialog.visible = false; dialog.finished(result); loader.active = false }
            }

            // 1. header
            Item {
                id: head
                x: 24; y: 20
                width: parent.width - 48
                height: 44
                KvIcon { id: editIcon; icon: KvIcons.regular(0xE3B4); size: 22; color: KvTheme.colors.accent; anchors.verticalCenter: parent.verticalCenter }
                Column {
                    x: editIcon.width + 12
                    width: parent.width - x - badge.width - 56
                    anchors.verticalCenter: parent.verticalCenter
                    KvText { style: KvType.heading; text: dialog.t.tagEditTitle }
                    KvText {
                        width: parent.width
                        elide: Text.ElideMiddle
                        style: KvType.mono
                        size: 12
                        color: KvTheme.colors.textMuted
                        text: editor.path
                    }
                }
                Rectangle {
                    id: badge
                    anchors.right: closeButton.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: badgeText.implicitWidth + 16; height: 24; radius: 6
                    color: KvTheme.colors.surface
                    border.color: KvTheme.colors.border
                    KvText { id: badgeText; anchors.centerIn: parent; style: KvType.captionStrong; text: editor.extBadge }
                }
                IconButton {
                    id: closeButton
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    icon: KvIcons.regular(0xE4F6)
                    label: dialog.t.cancel
                    onTapped: editor.close()
                }
            }

            // 2. chips
            Row {
                id: chips
                x: 24
                anchors.top: head.bottom
                anchors.topMargin: 14
                spacing: 8
                Chip {
                    objectName: "fillFromName"
                    label: dialog.t.tagFillFromName
                    lit: false
                    actionable: editor.loaded
                    onTapped: editor.fillFromName()
                }
                Chip {
                    objectName: "renameChip"
                    label: dialog.t.tagRenameChip
                    lit: editor.rename
                    actionable: editor.renameAvailable
                    onTapped: editor.toggleRename()
                }
            }

            // 3. body: cover column and fields
            Flickable {
                id: bodyArea
                anchors.top: chips.bottom
                anchors.topMargin: 16
                anchors.bottom: footer.top
                anchors.bottomMargin: 8
                x: 24
                width: parent.width - 48
                contentHeight: Math.max(coverColumn.implicitHeight, fields.implicitHeight) + 8
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                Column {
                    id: coverColumn
                    width: 220
                    spacing: 8
                    Rectangle {
                        width: 220
                        height: editor.video ? 330 : 220
                        radius: 12
                        color: KvTheme.colors.placeholder
                        clip: true
                        Image {
                            anchors.fill: parent
                            visible: editor.coverPath.length > 0
                            source: KvViews.fileUrl(editor.coverPath)
                            sourceSize: Qt.size(440, 660)
                            fillMode: Image.PreserveAspectCrop
                            cache: false
                        }
                        KvIcon { anchors.centerIn: parent; visible: editor.coverPath.length === 0; icon: KvIcons.regular(0xE340); size: 56; color: KvTheme.colors.textFaint }
                        KvText {
                            visible: editor.coverPath.length === 0
                            anchors.bottom: parent.bottom; anchors.bottomMargin: 12
                            anchors.horizontalCenter: parent.horizontalCenter
                            style: KvType.caption
                            color: KvTheme.colors.textMuted
                            text: dialog.t.tagNoCover
                        }
                        Rectangle {
                            anchors.fill: parent
                            visible: editor.coverBusy
                            color: KvTheme.colors.scrim
                            Accessible.name: dialog.t.tagCoverBusy
                            Rectangle {
                                anchors.centerIn: parent
                                width: 28; height: 28; radius: 14
                                color: "transparent"
                                border.width: 3; border.color: KvTheme.colors.accent
                                RotationAnimation on rotation { running: editor.coverBusy; from: 0; to: 360; duration: 900; loops: Animation.Infinite }
                                Rectangle { width: 8; height: 8; radius: 4; color: KvTheme.colors.surfaceRaised; x: 10; y: -2 }
                            }
                        }
                    }
                    CoverButton { label: dialog.t.tagChooseImage; icon: KvIcons.regular(0xE2CA); onTapped: editor.cover("image") }
                    CoverButton {
                        label: dialog.t.tagSourceThumbnail
                        icon: KvIcons.regular(0xE2CA)
                        actionable: editor.hasSource
                        tooltip: editor.hasSource ? "" : dialog.t.tagNoSourceThumbnail
                        onTapped: editor.cover("source")
                    }
                    CoverButton {
                        visible: editor.video && editor.frameAt >= 0
                        label: dialog.t.tagCaptureFrame.replace("{time}", editor.frameTime)
                        icon: KvIcons.regular(0xE2CA)
                        onTapped: editor.cover("frame")
                    }
                    CoverButton {
                        visible: editor.coverPath.length > 0
                        label: dialog.t.tagRemoveCover
                        icon: KvIcons.regular(0xE4A6)
                        danger: true
                        onTapped: editor.cover("none")
                    }
                    KvText { width: 220; wrapMode: Text.Wrap; style: KvType.caption; color: KvTheme.colors.textMuted; text: dialog.t.tagCoverNote }
                }

                Column {
                    id: fields
                    x: 220 + 24
                    width: bodyArea.width - x
                    spacing: 12
                    Item { visible: !editor.loaded; width: 1; height: 160 }
                    Column {
                        visible: editor.loaded
                        width: parent.width
                        spacing: 12
                        Field { width: parent.width; key: "title"; label: dialog.t.tagLabelTitle; focusFirst: true }
                        Row {
                            spacing: 12
                            Field { width: (fields.width - 12) / 2; key: "artist"; label: editor.video ? dialog.t.tagLabelDirector : dialog.t.tagLabelArtist }
                            Field { width: (fields.width - 12) / 2; visible: !editor.video; key: "albumArtist"; label: dialog.t.tagLabelAlbumArtist }
                            Field { width: (fields.width - 12) / 2; visible: editor.video; key: "year"; label: dialog.t.tagLabelYear; numeric: true }
                        }
                        Row {
                            spacing: 12
                            Field { width: (fields.width - 12) / 2; visible: !editor.video; key: "album"; label: dialog.t.tagLabelAlbum }
                            Field { width: (fields.width - 12) / 2; visible: !editor.video; key: "year"; label: dialog.t.tagLabelYear; numeric: true }
                            Field { width: (fields.width - 12) / 2; visible: editor.video; key: "genre"; label: dialog.t.tagLabelGenre }
                            Field { width: (fields.width - 12) / 2; visible: editor.video; key: "album"; label: dialog.t.tagLabelSeries }
                        }
                        Row {
                            spacing: 12
                            visible: !editor.video
                            Field { width: (fields.width - 12) / 2; key: "genre"; label: dialog.t.tagLabelGenre }
                            Field { width: (fields.width - 12) / 2; key: "trackNo"; label: dialog.t.tagLabelTrackNo; numeric: true }
                        }
                        Row {
                            spacing: 12
                            Field { width: editor.video ? fields.width : (fields.width - 12) / 2; visible: !editor.video; key: "discNo"; label: dialog.t.tagLabelDiscNo; numeric: true }
                            Field { width: editor.video ? fields.width : (fields.width - 12) / 2; key: "comment"; label: editor.video ? dialog.t.tagLabelLicense : dialog.t.tagLabelComment }
                        }
                        Column {
                            visible: !editor.video
                            width: parent.width
                            spacing: 4
                            KvText { style: KvType.caption; color: KvTheme.colors.textMuted; text: dialog.t.tagLyricsLabel }
                            Rectangle {
                                width: parent.width
                                height: 3 * 20 + 16
                                radius: 10
                                color: KvTheme.colors.surface
                                border.width: lyrics.activeFocus || editor.isChanged("lyrics") ? 2 : 1
                                border.color: editor.isChanged("lyrics") || lyrics.activeFocus ? KvTheme.colors.accent : KvTheme.colors.border
                                Flickable {
                                    id: lyricsFlick
                                    anchors.fill: parent
                                    anchors.margins: 8
                                    contentHeight: lyrics.contentHeight
                                    clip: true
                                    TextEdit {
                                        id: lyrics
                                        objectName: "tag-lyrics"
                                        width: lyricsFlick.width
                                        wrapMode: TextEdit.Wrap
                                        textFormat: TextEdit.PlainText
                                        selectByMouse: true
                                        color: KvTheme.colors.text
                                        font.pixelSize: 14
                                        font.family: KvType.body.font.family
                                        text: editor.loaded ? editor.text("lyrics") : ""
                                        onTextChanged: if (editor.loaded) editor.setText("lyrics", text)
                                    }
                                    KvText { visible: lyrics.text.length === 0; style: KvType.body; color: KvTheme.colors.textFaint; text: dialog.t.tagLyricsHint }
                                }
                            }
                        }
                    }
                    KvText {
                        objectName: "tagNote"
                        width: parent.width
                        wrapMode: Text.Wrap
                        style: KvType.caption
                        color: KvTheme.colors.textMuted
                        text: editor.note
                    }
                }
            }

            // 4. footer
            Item {
                id: footer
                anchors.bottom: parent.bottom
                x: 24
                width: parent.width - 48
                height: 64
                Rectangle { width: parent.width; height: 1; color: KvTheme.colors.divider }
                Row {
                    visible: editor.loaded && editor.canWrite
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    Pressable {
                        objectName: "writeToFile"
                        width: 20; height: 20; radius: 4
                        anchors.verticalCenter: parent.verticalCenter
                        selected: editor.writeToFile
                        semanticLabel: dialog.t.tagWriteToFile
                        onTapped: editor.writeToFile = !editor.writeToFile
                        Rectangle {
                            anchors.fill: parent; radius: 4
                            color: editor.writeToFile ? KvTheme.colors.accent : "transparent"
                            border.color: editor.writeToFile ? KvTheme.colors.accent : KvTheme.colors.borderStrong
                            KvIcon { anchors.centerIn: parent; visible: editor.writeToFile; icon: KvIcons.regular(0xE182); size: 14; color: KvTheme.onAccent }
                        }
                    }
                    KvText {
                        anchors.verticalCenter: parent.verticalCenter
                        width: footer.width - 300
                        elide: Text.ElideRight
                        style: KvType.bodySm
                        text: dialog.t.tagWriteToFile
                    }
                }
                KvText {
                    visible: editor.loaded && !editor.canWrite
                    anchors.verticalCenter: parent.verticalCenter
                    width: footer.width - 280
                    wrapMode: Text.Wrap
                    style: KvType.bodySm
                    color: KvTheme.colors.textMuted
                    text: dialog.t.tagLibraryOnlyNote
                }
                Row {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    PillButton { label: dialog.t.cancel; filled: false; onTapped: editor.close() }
                    PillButton {
                        objectName: "tagSave"
                        label: dialog.t.tagSave
                        minWidth: 110
                        actionable: !editor.invalid && !editor.saving
                        onTapped: editor.save()
                    }
                }
            }

            component Chip: Pressable {
                id: chip
                property string label
                property bool lit: false
                height: 30
                width: chipText.implicitWidth + 28
                radius: 999
                opacity: actionable ? 1 : 0.5
                selected: lit
                semanticLabel: label
                hoverColor: KvTheme.colors.hover
                Rectangle {
                    anchors.fill: parent; radius: 999
                    color: chip.lit ? KvTheme.colors.accentSoft : "transparent"
                    border.color: chip.lit ? KvTheme.colors.accentLine : KvTheme.colors.border
                }
                KvText { id: chipText; anchors.centerIn: parent; style: KvType.label; color: chip.lit ? KvTheme.colors.accentText : KvTheme.colors.textSecondary; text: chip.label }
            }

            component CoverButton: Pressable {
                id: cb
                property string label
                property int icon: 0
                property bool danger: false
                width: 220; height: 34; radius: 10
                opacity: actionable ? 1 : 0.5
                enabled: true
                semanticLabel: label
                hoverColor: KvTheme.colors.hover
                onTapped: {}
                Rectangle { anchors.fill: parent; radius: 10; color: "transparent"; border.color: KvTheme.colors.border }
                Row {
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    KvIcon { icon: cb.icon; size: 16; color: cb.danger ? KvTheme.colors.danger : KvTheme.colors.textSecondary; anchors.verticalCenter: parent.verticalCenter }
                    KvText { width: 170; elide: Text.ElideRight; style: KvType.label; color: cb.danger ? KvTheme.colors.danger : KvTheme.colors.text; text: cb.label; anchors.verticalCenter: parent.verticalCenter }
                }
            }

            component Field: Column {
                id: field
                property string key
                property string label
                property bool numeric: false
                property bool focusFirst: false
                spacing: 4
                readonly property bool bad: editor.loaded && editor.isInvalid(key)
                KvText { style: KvType.caption; color: KvTheme.colors.textMuted; text: field.label }
                FieldBox {
                    id: box
                    objectName: "tag-" + field.key
                    width: field.width
                    hint: "—"
                    numeric: field.numeric
                    changed: editor.loaded && editor.isChanged(field.key)
                    invalid: field.bad
                    onEdited: (text) => editor.setText(field.key, text)
                    onAccepted: editor.save()
                    Connections {
                        target: editor
                        function onChanged() {
                            const v = editor.text(field.key)
                            if (box.text !== v) box.text = v
                        }
                    }
                    Component.onCompleted: {
                        text = editor.text(field.key)
                        if (field.focusFirst) input.forceActiveFocus()
                    }
                }
                KvText { visible: field.bad; style: KvType.caption; color: KvTheme.colors.danger; text: dialog.t.tagWholeNumber }
            }
        }
    }
}
