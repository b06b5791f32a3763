// The library search page's online section: the title "Online" with its link, then the problem
// line, placeholder rows, the no-result caption or the result rows. The page sets `query` (its
// settled query) and `all` (the all filter), reads `ready` and `count` for its online chip and
// shows the filter that `filterWanted` names. OnlineSearchSectionModel decides.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Online

Column {
    id: section
    objectName: "onlineSection"
    property string query
    property bool all: true
    readonly property bool ready: vm.ready
    readonly property int count: vm.count
    signal filterWanted(string filter)

    readonly property var t: L10n.texts
    spacing: 2

    OnlineSearchSectionModel {
        id: vm
        query: section.query
        all: section.all
        onFilterWanted: (filter) => section.filterWanted(filter)
    }

    Item {
        width: parent.width
        height: 30
        KvText { anchors.verticalCenter: parent.verticalCenter; style: KvType.heading; text: section.t.searchOnline }
        Pressable {
            objectName: "onlineSectionLink"
            visible: vm.link.length > 0
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: linkText.implicitWidth + 16
            height: 28
            radius: 999
            hoverColor: KvTheme.colors.hover
            semanticLabel: vm.link
            onTapped: vm.followLink()
            KvText { id: linkText; anchors.centerIn: parent; style: KvType.labelStrong; color: KvTheme.colors.accentText; text: vm.link }
        }
    }
    OnlineProblemLine {
        visible: vm.phase === "problem"
        width: section.width
        problem: vm.problem
        onAct: (action) => vm.act(action)
    }
    SkeletonList {
        objectName: "onlineSectionPlaceholder"
        visible: vm.phase === "placeholder"
        width: section.width
        count: 4
        rowHeight: 44
        inset: 6
    }
    KvText {
        objectName: "onlineSectionEmpty"
        visible: vm.phase === "empty"
        width: section.width
        leftPadding: 6
        style: KvType.caption
        color: KvTheme.colors.textMuted
        elide: Text.ElideRight
        text: vm.emptyText
    }
    Repeater {
        model: vm.phase === "results" ? vm.tiles : []
        OnlineTile {
            required property var modelData
            required property int index
            objectName: "onlineRow_" + index
            width: section.width
            track: modelData
            onPlay: vm.play(index)
            onClip: vm.playClip(index)
            onObtain: vm.obtain(index)
        }
    }
}
