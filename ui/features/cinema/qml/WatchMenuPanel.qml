// The watch screen's menu panel: the open page (subtitles, audio track, speed or video) as rows
// that the view model builds, in the window's overlay above the controls bar at the bottom right.
// A press outside closes it (at the press); choosing a row leaves it open. Keys typed while it is
// open still reach the screen's handler (C, A, Escape ...).
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Cinema

OverlayPopup {
    id: popup
    required property WatchModel vm
    property var keyHandler: null
    objectName: "watchMenu"
    open: vm.menu !== ""
    alignRight: true
    framed: false
    gap: 8
    popupWidth: 360
    colors: KvTheme.darkColors
    onDismissed: vm.closeMenu()

    readonly property var c: KvTheme.darkColors

    FocusScope {
        width: popup.popupWidth
        height: Math.min(420, body.implicitHeight + 16)
        focus: true
        Keys.onPressed: (e) => { if (popup.keyHandler) e.accepted = popup.keyHandler(e) }

        Rectangle {
            anchors.fill: parent
            radius: 16
            color: Qt.rgba(0.07, 0.07, 0.08, 0.96)
            border.width: 1
            border.color: popup.c.borderStrong
        }
        Flickable {
            anchors.fill: parent
            anchors.margins: 8
            contentHeight: body.implicitHeight
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Column {
                id: body
                width: parent.width
                KvText {
                    objectName: "watchMenuTitle"
                    x: 10
                    height: 34
                    verticalAlignment: Text.AlignVCenter
                    style: KvType.overline
                    text: popup.vm.menuTitle
                    color: popup.c.textMuted
                }
                Repeater {
                    model: popup.vm.menuRows
                    delegate: Loader {
                        id: rowLoader
                        required property var modelData
                        width: body.width
                        sourceComponent: modelData.kind === "row" ? choiceRow
                                       : modelData.kind === "line" ? valueLine
                                       : modelData.kind === "divider" ? dividerRow : captionRow
                        onLoaded: item.data_ = modelData
                        onModelDataChanged: if (item) item.data_ = modelData
                    }
                }
            }
        }
    }

    Component {
        id: choiceRow
        Pressable {
            id: r
            property var data_: ({})
            objectName: "watchRow_" + (data_.action || "")
            width: parent ? parent.width : 0
            height: 40
            radius: 10
            hoverColor: Qt.rgba(1, 1, 1, 0.07)
            semanticLabel: data_.label || ""
            selected: data_.selected === true
            onTapped: popup.vm.act(data_.action)
            Rectangle { anchors.fill: parent; radius: 10; visible: r.selected; color: Qt.rgba(1, 1, 1, 0.08) }
            Item {
                id: lead
                x: 6
                width: 30
                height: parent.height
                KvIcon {
                    anchors.centerIn: parent
                    visible: r.selected || (r.data_.icon || 0) !== 0
                    icon: r.selected ? KvIcons.regular(0xE182) : (r.data_.icon || 0)
                    size: 18
                    color: r.selected ? popup.c.playText : popup.c.textSecondary
                }
            }
            KvText {
                x: lead.x + lead.width + 4
                width: parent.width - x - detail.width - 14
                anchors.verticalCenter: parent.verticalCenter
                elide: Text.ElideRight
                style: KvType.label
                text: r.data_.label || ""
                color: popup.c.text
            }
            KvText {
                id: detail
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                style: KvType.monoStyle(11, 500)
                text: r.data_.detail || ""
                color: popup.c.textMuted
            }
        }
    }
    Component {
        id: valueLine
        Item {
            id: l
            property var data_: ({})
            objectName: "watchLine_" + (data_.label || "")
            width: parent ? parent.width : 0
            height: 44
            Accessible.role: Accessible.StaticText
            Accessible.name: (data_.label || "") + ", " + (data_.value || "")
            Pressable {
                anchors.fill: parent
                visible: (l.data_.action || "") !== ""
                radius: 10
                hoverColor: Qt.rgba(1, 1, 1, 0.07)
                semanticLabel: l.Accessible.name
                onTapped: popup.vm.act(l.data_.action)
            }
            KvText {
                x: 12
                width: parent.width - x - steps.width - 8
                anchors.verticalCenter: parent.verticalCenter
                elide: Text.ElideRight
                style: KvType.label
                text: l.data_.label || ""
                color: popup.c.text
            }
            Row {
                id: steps
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                WatchStep {
                    visible: (l.data_.less || "") !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    minus: true
                    label: l.data_.lessLabel || ""
                    actionable: (l.data_.less || "") !== "-"
                    onTapped: popup.vm.act(l.data_.less)
                }
                KvText {
                    width: Math.max(64, implicitWidth)
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignHCenter
                    style: KvType.monoStyle(12, 500)
                    text: l.data_.value || ""
                    color: popup.c.textSecondary
                }
                WatchStep {
                    visible: (l.data_.more || "") !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    minus: false
                    label: l.data_.moreLabel || ""
                    actionable: (l.data_.more || "") !== "-"
                    onTapped: popup.vm.act(l.data_.more)
                }
            }
        }
    }
    Component {
        id: dividerRow
        Item {
            property var data_: ({})
            width: parent ? parent.width : 0
            height: 9
            Rectangle { x: 8; y: 4; width: parent.width - 16; height: 1; color: popup.c.divider }
        }
    }
    Component {
        id: captionRow
        Item {
            id: cap
            property var data_: ({})
            width: parent ? parent.width : 0
            height: capText.implicitHeight + 12
            KvText {
                id: capText
                x: 12
                y: 6
                width: parent.width - 24
                wrapMode: Text.WordWrap
                style: KvType.caption
                text: cap.data_.label || ""
                color: popup.c.textMuted
            }
        }
    }
}
