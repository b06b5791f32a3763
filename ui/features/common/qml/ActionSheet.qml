// A modal sheet rising from the bottom: a handle, a header and groups of large action rows.
// openWith(groups, header, onClosed): `groups` is a list of lists of SheetAction objects
// { icon, label, onTap, detail, destructive, keepOpen, disabled }; `header` { title, subtitle, cover } or
// null. Choosing a row closes the sheet (unless keepOpen) and then runs its onTap; a tap on the
// scrim or Escape closes it. `closed` (and onClosed) tell that it has closed.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views

Item {
    id: root

    property var groups: []
    property var header: null
    property bool opened: false
    property var onClosedCallback: null
    readonly property bool dark: KvTheme.colors.dark
    readonly property var nonEmptyGroups: groups.filter(function(g) { return g && g.length > 0 })

    signal closed()

    visible: opened || scrim.opacity > 0
    enabled: opened

    function mix(a, b, t) {
        return Qt.rgba(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t)
    }
    function openWith(groups, header, onClosed) {
        root.groups = groups || []
        root.header = header || null
        root.onClosedCallback = typeof onClosed === "function" ? onClosed : null
        root.opened = true
        body.contentY = 0
        sheetBox.forceActiveFocus()
        entrance.restart()
    }
    function close() {
        if (!opened) return
        opened = false
        closed()
        var done = onClosedCallback
        onClosedCallback = null
        if (done) {
            try { done() } catch (e) { console.warn("action sheet: onClosed failed:", e) }
        }
    }
    function choose(action) {
        if (!action.keepOpen) close()
        try {
            if (typeof action.onTap === "function") action.onTap()
        } catch (e) {
            console.warn("action sheet:", action.label, "failed:", e)
        }
    }

    Rectangle {
        id: scrim
        anchors.fill: parent
        color: KvTheme.colors.scrim
        opacity: root.opened ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: KvMotion.dialog } }
        MouseArea { anchors.fill: parent; onClicked: root.close() }
    }

    Item {
        id: sheetBox
        objectName: "actionSheet"
        width: Math.min(640, root.width)
        height: Math.min(root.height * 0.9, column.implicitHeight + 10 + 16)
        x: (root.width - width) / 2
        y: root.opened ? root.height - height : root.height
        Behavior on y { NumberAnimation { duration: KvMotion.sheetSettle; easing.type: Easing.Bezier; easing.bezierCurve: KvMotion.standard } }
        focus: root.opened
        Keys.onEscapePressed: root.close()

        MouseArea { anchors.fill: parent }  // taps on the sheet do not reach the scrim
        Rectangle {  // top corners 32, square bottom corners (the lower edge is hidden below)
            width: parent.width
            height: parent.height + 32
            radius: 32
            color: root.dark ? KvTheme.colors.surface : KvTheme.colors.background
        }
        Item {
            anchors.fill: parent
            clip: true
            Flickable {
                id: body
                x: 14; y: 10
                width: parent.width - 28
                height: parent.height - 10 - 16
                contentWidth: width
                contentHeight: column.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                Column {
                    id: column
                    width: body.width
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 36; height: 4; radius: 2
                        color: KvTheme.colors.textDisabled
                    }
                    Item { width: 1; height: 18 }
                    Item {
                        visible: root.header !== null
                        width: parent.width
                        height: visible ? headerRow.height + 16 : 0
                        Row {
                            id: headerRow
                            x: 8
                            width: parent.width - 16
                            spacing: 16
                            Rectangle {
                                id: leading
                                visible: !!(root.header && root.header.cover !== undefined)
                                width: 52; height: 52; radius: 10
                                color: KvTheme.colors.placeholder
                                Image {
                                    anchors.fill: parent
                                    source: root.header && root.header.cover ? root.header.cover : ""
                                    fillMode: Image.PreserveAspectCrop
                                    sourceSize: Qt.size(104, 104)
                                }
                            }
                            Column {
                                anchors.verticalCenter: parent.verticalCenter
                                width: headerRow.width - (leading.visible ? 68 : 0)
                                KvText {
                                    width: parent.width
                                    style: KvType.title
                                    text: root.header ? (root.header.title || "") : ""
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                }
                                KvText {
                                    visible: !!(root.header && root.header.subtitle)
                                    width: parent.width
                                    style: KvType.body
                                    size: 15
                                    color: KvTheme.colors.textMuted
                                    text: root.header ? (root.header.subtitle || "") : ""
                                    maximumLineCount: 1
                                    elide: Text.ElideRight
                                }
                            }
                        }
                    }
                    Column {
                        width: parent.width
                        spacing: 12
                        Repeater {
                            model: root.nonEmptyGroups
                            Column {
                                id: group
                                required property var modelData
                                required property int index
                                readonly property var timing: KvViews.sheetGroupEntrance(index)
                                property real progress: 1
                                width: parent.width
                                spacing: 3
                                opacity: progress
                                transform: Translate { y: (1 - group.progress) * 12 }
                                Connections {
                                    target: entrance
                                    function onStarted() {
                                        if (KvMotion.reduced) { group.progress = 1; return }
                                        group.progress = 0
                                        groupIn.restart()
                                    }
                                }
                                SequentialAnimation {
                                    id: groupIn
                                    PauseAnimation { duration: group.timing.duration * group.timing.start }
                                    NumberAnimation {
                                        target: group; property: "progress"; from: 0; to: 1
                                        duration: group.timing.duration * (1 - group.timing.start)
                                        easing.type: Easing.Bezier; easing.bezierCurve: KvMotion.standard
                                    }
                                }
                                Repeater {
                                    model: group.modelData
                                    Pressable {
                                        id: row
                                        required property var modelData
                                        required property int index
                                        readonly property var corners: KvViews.sheetRowCorners(index, group.modelData.length)
                                        readonly property color ink: modelData.destructive ? KvTheme.colors.danger : KvTheme.colors.text
                                        // A row given `disabled` shows dimmed and does nothing.
                                        readonly property bool off: modelData.disabled === true
                                        actionable: !off
                                        opacity: off ? 0.4 : 1
                                        width: group.width
                                        height: Math.max(68, rowContent.implicitHeight + 20)
                                        radius: Math.min(corners.topLeft, corners.bottomLeft)
                                        pressScale: 0.98
                                        semanticLabel: modelData.detail ? modelData.label + ", " + modelData.detail : modelData.label
                                        onTapped: root.choose(modelData)
                                        CornerBox {
                                            anchors.fill: parent
                                            topRadius: row.corners.topLeft
                                            bottomRadius: row.corners.bottomLeft
                                            color: root.dark ? KvTheme.colors.surfaceRaised
                                                             : root.mix(KvTheme.colors.background, KvTheme.colors.text, 0.055)
                                        }
                                        Row {
                                            id: rowContent
                                            x: 14
                                            width: parent.width - 14 - 18
                                            anchors.verticalCenter: parent.verticalCenter
                                            spacing: 16
                                            Rectangle {
                                                width: 44; height: 44; radius: 22
                                                anchors.verticalCenter: parent.verticalCenter
                                                color: root.dark ? root.mix(KvTheme.colors.surfaceRaised, KvTheme.colors.text, 0.08)
                                                                 : KvTheme.colors.surface
                                                KvIcon { anchors.centerIn: parent; icon: row.modelData.icon || 0; size: 22; color: row.ink }
                                            }
                                            KvText {
                                                anchors.verticalCenter: parent.verticalCenter
                                                width: rowContent.width - 60 - (detail.visible ? detail.implicitWidth + 12 : 0)
                                                style: KvType.body
                                                size: 16
                                                heightFactor: 1.3
                                                color: row.ink
                                                text: row.modelData.label
                                                wrapMode: Text.Wrap
                                                Accessible.ignored: true
                                            }
                                            KvText {
                                                id: detail
                                                visible: !!row.modelData.detail
                                                anchors.verticalCenter: parent.verticalCenter
                                                style: KvType.label
                                                size: 15
                                                color: KvTheme.colors.textSecondary
                                                text: row.modelData.detail || ""
                                                Accessible.ignored: true
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // Started on every opening; each group runs its own part of the entrance.
    QtObject {
        id: entrance
        signal started()
        function restart() { started() }
    }
}
