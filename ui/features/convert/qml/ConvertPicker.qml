// The format picker: a 620 × 430 panel over the window at the model's `pickerAt`, with the tabs
// Recent, Video, Audio, Image and Devices, a search field, the formats and their presets (or the
// recent and device picks), and the apply-to-all box. A press outside closes it with no answer.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.ToolsStyle
import Kestova.Convert

ToolLayer {
    id: root
    property ConvertScreenModel model
    property var texts
    property Item host
    readonly property var picker: model ? model.picker : null
    open: picker !== null
    dim: false
    onDismissed: model.closePicker()
    // Each opening starts from the new picker's search (none): the field keeps no old text.
    onPickerChanged: field.text = picker ? picker.query : ""

    Rectangle {
        id: panel
        objectName: "convertPicker"
        // The layer moves into the window as it opens: the place is worked out again once it is
        // there (its parent and size take part in the binding), not only before the move.
        readonly property point at: root.host && root.open && root.area.parent && root.area.width > 0
                                    ? root.host.mapToItem(root.area, root.model.pickerAt.x, root.model.pickerAt.y)
                                    : Qt.point(0, 0)
        x: at.x
        y: at.y
        width: 620
        height: 430
        radius: 10
        color: "#1E1F22"
        border.color: "#3A3B40"
        MouseArea { anchors.fill: parent }

        // Header: tabs and search
        Item {
            id: header
            width: parent.width
            height: 44
            Flickable {
                anchors { left: parent.left; leftMargin: 8; right: search.left; rightMargin: 8; top: parent.top; bottom: parent.bottom }
                contentWidth: tabRow.width
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Row {
                    id: tabRow
                    height: parent.height
                    Repeater {
                        model: root.picker ? root.picker.tabs : []
                        Pressable {
                            required property var modelData
                            required property int index
                            objectName: "pickerTab" + index
                            width: tabText.implicitWidth + 24
                            height: header.height
                            actionable: modelData.enabled
                            semanticLabel: modelData.label
                            selected: modelData.selected
                            onTapped: root.picker.openTab(index)
                            TkText {
                                id: tabText
                                anchors.centerIn: parent
                                opacity: parent.modelData.enabled ? 1 : 0.5
                                tk: Tk.text(12.5, { c: parent.modelData.selected ? "#ECEDEE" : "#B4B6BB", weight: parent.modelData.selected ? 600 : 400 })
                                text: parent.modelData.label
                            }
                            Rectangle {
                                visible: parent.modelData.selected
                                anchors.bottom: parent.bottom
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: tabText.implicitWidth
                                height: 2
                                color: Tk.accent
                            }
                        }
                    }
                }
            }
            Rectangle {
                id: search
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                // Room for the hint ("Rechercher" is longer than "Search") or the text typed.
                width: Math.min(170, Math.max(hint.implicitWidth, field.contentWidth) + glass.width + 28)
                height: 28
                radius: 5
                color: "#242528"
                border.color: field.activeFocus ? Tk.accent : "#333438"
                KvIcon { id: glass; x: 8; anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.regular(0xE30C); size: 13; color: "#8A8D93" }
                TextInput {
                    id: field
                    objectName: "pickerSearch"
                    anchors { left: glass.right; leftMargin: 6; right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
                    color: "#ECEDEE"
                    font: Tk.text(12.5).font
                    clip: true
                    selectByMouse: true
                    onTextChanged: if (root.picker) root.picker.setQuery(text)
                    TkText {
                        id: hint
                        visible: field.text === ""
                        tk: Tk.text(12.5, { c: "#62656B" })
                        text: root.texts.cvSearch
                    }
                }
            }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: "#2A2B2E" }
        }

        // Body
        Item {
            id: content
            anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: bottomBar.top }
            readonly property string body: root.picker ? root.picker.body : "empty"

            TkText {
                objectName: "pickerEmpty"
                visible: content.body === "empty"
                anchors.centerIn: parent
                tk: Tk.text(12.5, { c: "#8A8D93" })
                text: root.picker ? root.picker.emptyText : ""
            }

            // Format column
            ListView {
                id: formatList
                visible: content.body === "formats"
                width: 190
                height: parent.height
                clip: true
                topMargin: 6
                model: root.picker && content.body === "formats" ? root.picker.formats : []
                delegate: Pressable {
                    required property var modelData
                    objectName: "format_" + modelData.format
                    width: 190
                    height: 46
                    hoverColor: "#26282B"
                    semanticLabel: modelData.name
                    selected: modelData.highlighted
                    onTapped: root.picker.setFormat(modelData.format)
                    Rectangle { anchors.fill: parent; z: -3; color: parent.modelData.highlighted ? "#1F3A3C" : "transparent" }
                    TkFormatIcon { id: fi; x: 12; anchors.verticalCenter: parent.verticalCenter; large: true; ext: parent.modelData.format; kind: parent.modelData.kind; scale: 0.9 }
                    TkText {
                        anchors.left: fi.right
                        anchors.leftMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        tk: Tk.text(13, { weight: 600 })
                        text: parent.modelData.name
                    }
                }
            }
            Rectangle { visible: content.body === "formats"; x: 190; width: 1; height: parent.height; color: "#2A2B2E" }

            Item {
                id: rowsArea
                anchors { left: content.body === "formats" ? formatList.right : parent.left; leftMargin: content.body === "formats" ? 1 : 0; right: parent.right; top: parent.top; bottom: parent.bottom }
                visible: content.body !== "empty"
                Item {
                    id: presetHeader
                    visible: content.body === "formats"
                    width: parent.width
                    height: visible ? 30 : 0
                    TkText { x: 16; anchors.verticalCenter: parent.verticalCenter; tk: Tk.text(11.5, { c: "#8A8D93" }); text: root.texts.cvPreset }
                    TkText { x: parent.width - 136; anchors.verticalCenter: parent.verticalCenter; tk: Tk.text(11.5, { c: "#8A8D93" }); text: root.picker ? root.picker.specHeader : "" }
                }
                ListView {
                    anchors { left: parent.left; right: parent.right; top: presetHeader.bottom; bottom: parent.bottom }
                    clip: true
                    topMargin: content.body === "formats" ? 0 : 6
                    model: root.picker ? root.picker.rows : []
                    delegate: Pressable {
                        required property var modelData
                        required property int index
                        objectName: "pickRow" + index
                        width: ListView.view.width
                        height: Math.max(48, texts.implicitHeight + 14)
                        hoverColor: "#26282B"
                        semanticLabel: modelData.title + ", " + modelData.sub
                        selected: modelData.selected
                        onTapped: root.picker.choose(index)
                        Rectangle { anchors.fill: parent; z: -3; color: parent.modelData.selected ? "#1F3A3C" : "transparent" }
                        Item {
                            id: lead
                            visible: content.body === "picks"
                            x: 12
                            width: visible ? 32 : 0
                            height: parent.height
                            TkFormatIcon {
                                visible: parent.parent.modelData.device === ""
                                anchors.centerIn: parent
                                large: true
                                ext: parent.parent.modelData.format
                                kind: parent.parent.modelData.kind
                                scale: 0.9
                            }
                            KvIcon {
                                visible: parent.parent.modelData.device !== ""
                                anchors.centerIn: parent
                                readonly property string device: parent.parent.modelData.device
                                icon: KvIcons.regular(device === "phone" ? 0xE1E0 : device === "tv" ? 0xE754 : device === "share" ? 0xE408 : 0xE3B8)
                                size: 22
                                color: "#B4B6BB"
                            }
                        }
                        Column {
                            id: texts
                            anchors.left: lead.right
                            anchors.leftMargin: lead.visible ? 12 : 16
                            anchors.right: spec.left
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            TkText { width: parent.width; tk: Tk.text(13, { weight: 600 }); text: parent.parent.modelData.title; elide: Text.ElideRight }
                            TkText {
                                visible: parent.parent.modelData.sub !== ""
                                width: parent.width
                                tk: Tk.text(11.5, { c: "#8A8D93" })
                                text: parent.parent.modelData.sub
                                elide: Text.ElideRight
                            }
                        }
                        TkText {
                            id: spec
                            anchors.right: check.left
                            anchors.rightMargin: 4
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.modelData.spec !== "" ? 120 : 0
                            tk: Tk.text(12.5, { c: "#B4B6BB" })
                            text: parent.modelData.spec
                        }
                        KvIcon {
                            id: check
                            objectName: "pickCheck"
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            width: 16
                            visible: parent.modelData.selected
                            icon: KvIcons.regular(0xE182)
                            size: 16
                            color: Tk.accent
                        }
                    }
                }
            }
        }

        // Footer: apply to all, help line
        Item {
            id: bottomBar
            anchors.bottom: parent.bottom
            width: parent.width
            height: 44
            Rectangle { width: parent.width; height: 1; color: "#2A2B2E" }
            TkCheck {
                id: forAll
                objectName: "applyAllCheck"
                visible: root.picker !== null && root.picker.count > 1
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                label: root.picker ? root.picker.applyText : ""
                value: root.picker ? root.picker.forAll : false
                onToggled: (v) => root.picker.setForAll(v)
            }
            TkText {
                anchors.left: forAll.visible ? forAll.right : parent.left
                anchors.leftMargin: 14
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignRight
                tk: Tk.text(12, { c: "#8A8D93" })
                text: root.picker ? root.picker.help : ""
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
}
