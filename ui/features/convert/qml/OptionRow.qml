// One option row of the options dialog: its label on the left, its control on the right and a
// rule under it. `kind` names the row ("quality", "codec", "goal", ...).
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views
import Kestova.ToolsStyle
import Kestova.Convert

Item {
    id: row
    property string kind
    property ConvertOptionsModel options
    property var texts
    property string outDir
    height: visible ? Math.max(52, control.height + (note.visible ? note.implicitHeight + 6 : 0) + 16) : 0

    readonly property string label: ({
        quality: texts.cvQuality, cquality: texts.cvQuality, codec: texts.cvCodec, goal: texts.cvGoal,
        size: texts.cvMaxSizePerFile, resolution: texts.cvResolution, crop: texts.cvFormat, every: texts.cvEvery,
        kbps: texts.cvBitRate + " (kbit/s)", width: texts.cvWidth, cut: texts.cvKeep, folder: texts.cvOutputFolder
    })[kind] || ""

    TkText {
        anchors.left: parent.left
        y: 8 + (control.height - implicitHeight) / 2
        width: parent.width - control.width - 12
        tk: Tk.text(13)
        text: row.label
        wrapMode: Text.WordWrap
    }

    Item {
        id: control
        anchors.right: parent.right
        y: 8
        width: childrenRect.width
        height: Math.max(36, childrenRect.height)

        PillSegment {
            visible: row.kind !== "size" && row.kind !== "cut" && row.kind !== "folder"
            options: row.kind === "quality" ? [{ value: "source", label: row.texts.cvSource }, { value: "high", label: row.texts.cvHigh }, { value: "medium", label: row.texts.cvMedium }, { value: "small", label: row.texts.cvSmall }]
                   : row.kind === "cquality" ? [{ value: "high", label: row.texts.cvHigh }, { value: "medium", label: row.texts.cvBalanced }, { value: "small", label: row.texts.cvSmall }]
                   : row.kind === "codec" ? [{ value: "av1", label: "AV1" }, { value: "h264", label: "H.264" }]
                   : row.kind === "goal" ? [{ value: false, label: row.texts.cvQuality }, { value: true, label: row.texts.cvMaxSize }]
                   : row.kind === "resolution" ? [{ value: 0, label: row.texts.cvSource }, { value: 1080, label: "1080p" }, { value: 720, label: "720p" }, { value: 480, label: "480p" }]
                   : row.kind === "crop" ? [{ value: "16:9", label: "16:9" }, { value: "4:3", label: "4:3" }, { value: "1:1", label: "1:1" }, { value: "9:16", label: "9:16" }]
                   : row.kind === "every" ? [{ value: 1, label: "1 s" }, { value: 5, label: "5 s" }, { value: 10, label: "10 s" }, { value: 30, label: "30 s" }]
                   : row.kind === "kbps" ? [{ value: 128, label: "128" }, { value: 192, label: "192" }, { value: 256, label: "256" }, { value: 320, label: "320" }]
                   : row.kind === "width" ? [{ value: 1920, label: "1920" }, { value: 1280, label: "1280" }, { value: 800, label: "800" }, { value: 400, label: "400" }]
                   : []
            selected: !row.options ? undefined
                    : (row.kind === "quality" || row.kind === "cquality") ? row.options.quality
                    : row.kind === "codec" ? row.options.codec
                    : row.kind === "goal" ? row.options.bySize
                    : row.kind === "resolution" ? row.options.height
                    : row.kind === "crop" ? row.options.crop
                    : row.kind === "every" ? row.options.every
                    : row.kind === "kbps" ? row.options.kbps
                    : row.kind === "width" ? row.options.width : undefined
            onChanged: (value) => {
                if (row.kind === "quality" || row.kind === "cquality") row.options.quality = value
                else if (row.kind === "codec") row.options.codec = value
                else if (row.kind === "goal") row.options.bySize = value
                else if (row.kind === "resolution") row.options.height = value
                else if (row.kind === "crop") row.options.crop = value
                else if (row.kind === "every") row.options.every = value
                else if (row.kind === "kbps") row.options.kbps = value
                else if (row.kind === "width") row.options.width = value
            }
        }

        Row {
            visible: row.kind === "size"
            spacing: 8
            ToolField {
                objectName: "sizeField"
                width: 120
                hint: "200"
                validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                text: row.options ? row.options.sizeText : ""
                onEdited: (value) => row.options.sizeText = value
            }
            TkText { anchors.verticalCenter: parent.verticalCenter; tk: Tk.text(12.5, { c: "#B4B6BB" }); text: row.texts.cvMb }
        }

        Row {
            visible: row.kind === "cut"
            spacing: 8
            ToolField {
                objectName: "startField"
                width: 100
                mono: true
                hint: "00:00:00"
                validator: RegularExpressionValidator { regularExpression: /[0-9:.,]*/ }
                text: row.options ? row.options.startText : ""
                onEdited: (value) => row.options.startText = value
            }
            KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.regular(0xE06C); size: 14; color: "#8A8D93" }
            ToolField {
                objectName: "endField"
                width: 100
                mono: true
                hint: "00:00:30"
                validator: RegularExpressionValidator { regularExpression: /[0-9:.,]*/ }
                text: row.options ? row.options.endText : ""
                onEdited: (value) => row.options.endText = value
            }
        }

        Row {
            visible: row.kind === "folder"
            spacing: 8
            Item {
                width: Math.min(220, folderText.implicitWidth)
                height: 36
                Text {
                    id: folderText
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    font.family: "JetBrains Mono"
                    font.pixelSize: 12
                    color: "#ECEDEE"
                    textFormat: Text.PlainText
                    text: row.outDir
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                }
                Pressable { anchors.fill: parent; actionable: false; tooltip: row.outDir; semanticLabel: row.outDir }
            }
            TkButton { height: 30; label: row.texts.cvChange; onTapped: row.options.changeDir() }
        }
    }

    TkText {
        id: note
        visible: row.kind === "codec"
        anchors.top: control.bottom
        anchors.topMargin: 6
        width: parent.width
        tk: Tk.text(11.5, { c: "#8A8D93", height: 1.25 })
        text: row.options && row.options.codec === "av1" ? row.texts.cvAv1Note : row.texts.cvH264Note
        wrapMode: Text.WordWrap
    }

    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: "#2A2B2E" }
}
