// Shows the router's page stack: the top page, and below a page that is not opaque the pages
// beneath it. A page keeps its frame (and its screen's state) while its page key stays in the
// stack; a new page plays its entry, a page that leaves plays its exit and then goes. Pages framed
// by a shell are placed inside that shell's instance, created from `shells[name]` (a Component
// with the properties `location`, `uri` and `content`, the Item that receives the pages); a shell
// without a component frames nothing.
import QtQuick
import Kestova.Router

Item {
    id: hostRoot
    property Router router
    property bool reducedMotion: false
    property var shells: ({})
    property color background: "#0E0E12"
    property color textColor: "#F2F2F5"
    // Entries and exits animate once the first pages are shown.
    property bool animateEntries: false

    readonly property var pages: router ? router.pages : []
    // The lowest page still painted: the top one, and under a page that is not opaque the next.
    readonly property int firstVisible: firstVisibleOf(pages)

    function firstVisibleOf(list) {
        let i = list.length - 1
        while (i > 0 && !list[i].opaque) --i
        return Math.max(i, 0)
    }

    property var frames: ({})          // page key -> PageFrame of the current stack
    property var shellInstances: ({})  // "/Outer/Inner" -> shell item

    function sync() {
        const next = {}
        for (let i = 0; i < pages.length; ++i) {
            const page = pages[i]
            let frame = frames[page.pageKey]
            if (frame) {
                frame.index = i
                frame.page = page
            } else {
                // Made in the item that frames it, so that its screen starts at its final size.
                frame = frameComponent.createObject(containerFor(page.shells || []), { host: hostRoot, index: i, page: page })
            }
            next[page.pageKey] = frame
        }
        for (const key in frames) {
            if (!next[key]) frames[key].leave()
        }
        frames = next
        for (const key in next) place(next[key])
        syncShells()
    }

    // The item that receives a page framed by `chain` (outside first).
    function containerFor(chain) {
        let parentItem = rootLayer
        let key = ""
        for (let i = 0; i < chain.length; ++i) {
            key += "/" + chain[i]
            let inst = shellInstances[key]
            if (!inst) {
                const component = shells[chain[i]]
                if (!component) continue
                const outer = parentItem
                inst = component.createObject(outer, { width: outer.width, height: outer.height })
                if (!inst) { console.warn("router: shell", chain[i], "failed to load"); continue }
                inst.width = Qt.binding(function() { return outer.width })
                inst.height = Qt.binding(function() { return outer.height })
                shellInstances[key] = inst
            }
            parentItem = inst.content ? inst.content : inst
        }
        return parentItem
    }

    function place(frame) {
        const target = containerFor(frame.shells)
        if (frame.parent !== target) frame.parent = target
    }

    // Shell instances follow the top page they frame and go when they frame nothing.
    function syncShells() {
        const lowest = firstVisibleOf(pages)  // the binding may not have caught up yet
        const used = {}
        for (let i = 0; i < pages.length; ++i) {
            let key = ""
            for (let j = 0; j < pages[i].shells.length; ++j) {
                key += "/" + pages[i].shells[j]
                used[key] = i
            }
        }
        for (const key in shellInstances) {
            const inst = shellInstances[key]
            if (used[key] === undefined) {
                delete shellInstances[key]
                const kids = (inst.content ? inst.content : inst).children
                const moving = []
                for (let i = 0; i < kids.length; ++i) {
                    if (kids[i].objectName.startsWith("page:")) moving.push(kids[i])
                }
                for (const kid of moving) kid.parent = rootLayer
                inst.destroy()
                continue
            }
            const top = pages[used[key]]
            if ("location" in inst) inst.location = top.path
            if ("uri" in inst) inst.uri = top.location
            inst.z = used[key]
            inst.visible = used[key] >= lowest
        }
    }

    onPagesChanged: sync()

    Item {
        id: rootLayer
        anchors.fill: parent
    }

    Component {
        id: frameComponent
        PageFrame {}
    }

    Component.onCompleted: {
        sync()
        animateEntries = true
    }
}
