// The app's own file-open dialog, in the window's overlay: the folder's path (Ctrl+L to type one,
// a folder or a file), the parent-folder button, the folder's list (FileChooserModel: one file,
// or with `multiple` several by Ctrl+ and Shift+click, Shift+arrows and Ctrl+A), the filter's
// label, Cancel and Open. `chosen(paths)` answers the files picked, `cancelled()` nothing.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestova.Design
import Kestova.Views
import Kestova.L10n

Popup {
    id: chooser
    objectName: "fileChooser"
    property alias title: titleLabel.text
    property alias folder: files.folder
    property alias nameFilters: files.nameFilters
    property alias multiple: files.multiple
    readonly property alias model: files
    readonly property var t: L10n.texts
    signal chosen(var paths)
    signal cancelled()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(640, parent ? parent.width - 40 : 640)
    height: Math.min(440, parent ? parent.height - 40 : 440)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 12

    property bool answered: false
    // Each opening starts afresh: nothing selected (an Enter picks nothing until a row is chosen)
    // and the path field showing the folder.
    onAboutToShow: {
        files.refresh()
        pathField.text = Qt.binding(() => files.folder)
    }
    onOpened: { answered = false; list.forceActiveFocus() }
    onClosed: if (!answered) { answered = true; chooser.cancelled() }
    function accept() {
        const paths = files.chosen()
        if (paths.length === 0) return
        answered = true
        close()
        chooser.chosen(paths)
    }
    function openSelection() { if (files.open()) accept() }

    FileChooserModel { id: files }

    background: Rectangle {
        color: chooser.palette.window
        border.color: chooser.palette.mid
        radius: 2
    }

    contentItem: ColumnLayout {
        spacing: 8
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_L && (event.modifiers & Qt.ControlModifier)) {
                pathField.forceActiveFocus()
                pathField.selectAll()
                event.accepted = true
            }
        }

        Label {
            id: titleLabel
            objectName: "fileChooserTitle"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            font.bold: true
            textFormat: Text.PlainText
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Button {
                objectName: "fileChooserUp"
                Layout.preferredWidth: 36
                icon.width: 0
                contentItem: KvIcon { icon: KvIcons.regular(0xE08E); size: 16; color: chooser.palette.buttonText }  // arrow-up
                enabled: files.canGoUp
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: chooser.t.fileChooserParentFolder
                Accessible.name: chooser.t.fileChooserParentFolder
                onClicked: files.up()
            }
            TextField {
                id: pathField
                objectName: "fileChooserPath"
                Layout.fillWidth: true
                text: files.folder
                selectByMouse: true
                Accessible.name: chooser.t.fileChooserFolder
                Keys.onReturnPressed: chooser.typed()
                Keys.onEnterPressed: chooser.typed()
                Keys.onEscapePressed: chooser.close()
            }
        }
        Frame {
            Layout.fillWidth: true
            Layout.fillHeight: true
            padding: 1
            ListView {
                id: list
                objectName: "fileChooserList"
                anchors.fill: parent
                clip: true
                focus: true
                boundsBehavior: Flickable.StopAtBounds
                model: files
                currentIndex: files.current
                ScrollBar.vertical: ScrollBar {}
                Keys.onUpPressed: (event) => files.step(-1, event.modifiers)
                Keys.onDownPressed: (event) => files.step(1, event.modifiers)
                Keys.onReturnPressed: chooser.openSelection()
                Keys.onEnterPressed: chooser.openSelection()
                Keys.onPressed: (event) => {
                    if (event.key === Qt.Key_A && (event.modifiers & Qt.ControlModifier)) {
                        files.selectAll()
                        event.accepted = true
                    } else if (event.key === Qt.Key_Backspace) {
                        files.up()
                        event.accepted = true
                    }
                }
                delegate: Rectangle {
                    id: row
                    required property int index
                    required property string name
                    required property bool isDir
                    required property bool selected
                    required property string size
                    objectName: "fileChooserRow" + index
                    width: ListView.view.width
                    height: 28
                    color: selected ? chooser.palette.highlight : "transparent"
                    readonly property color ink: selected ? chooser.palette.highlightedText : chooser.palette.text
                    KvIcon {
                        id: glyph
                        x: 8
                        anchors.verticalCenter: parent.verticalCenter
                        icon: KvIcons.regular(row.isDir ? 0xE24A : 0xE230)  // folder, file
                        size: 16
                        color: row.ink
                    }
                    Label {
                        anchors { left: glyph.right; leftMargin: 8; right: sizeLabel.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                        text: row.name
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        color: row.ink
                    }
                    Label {
                        id: sizeLabel
                        anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
                        text: row.size
                        color: row.ink
                    }
                    MouseArea {
                        anchors.fill: parent
                        onPressed: (mouse) => { list.forceActiveFocus(); files.press(row.index, mouse.modifiers) }
                        onDoubleClicked: if (files.activate(row.index)) chooser.accept()
                    }
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Label {
                objectName: "fileChooserFilter"
                Layout.fillWidth: true
                text: files.filterLabel
                textFormat: Text.PlainText
                elide: Text.ElideRight
            }
            Button {
                objectName: "fileChooserCancel"
                text: chooser.t.fileChooserCancel
                onClicked: chooser.close()
            }
            Button {
                id: openButton
                objectName: "fileChooserOpen"
                text: chooser.t.fileChooserOpen
                enabled: files.canOpen
                // Disabled, it is a plain button with its word in the theme's muted text (the
                // palette's placeholder colour): the accent wash and the disabled text colour
                // together left it blank.
                highlighted: enabled
                contentItem: Label {
                    text: openButton.text
                    font: openButton.font
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    color: openButton.enabled ? openButton.palette.buttonText : openButton.palette.placeholderText
                }
                onClicked: chooser.openSelection()
            }
        }
    }

    // A typed path: a folder is entered (the list takes the keys again), a file is chosen.
    function typed() {
        if (files.go(pathField.text)) accept()
        else { pathField.text = Qt.binding(() => files.folder); list.forceActiveFocus() }
    }
}
