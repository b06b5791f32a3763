// First paint of a loopback page in a new browser tab, against a bare QtWebEngine window loading
// the same page in the same run. The page marks its first painted frame in its title (two
// animation frames after the document starts); each round loads a fresh address so neither side
// reads a cache. Run under Xvfb as root with QTWEBENGINE_DISABLE_SANDBOX=1:
//   xvfb-run -a build/bench/browser_paint_bench [rounds]
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <cstdio>
#include <string>
#include <vector>

#include "http_server.hpp"
#include "kestova/browser/page_views.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "support.hpp"

namespace {

using kestova::ui::CorvaLib;
using kestova::ui::testing::settle;
using kestova::ui::testing::spin_until;

const char* kPage =
    "<!doctype html><title>loading</title><body style='background:#c03;color:#fff'>"
    "<h1>A page</h1><p>Some text to lay out and paint.</p>"
    "<script>requestAnimationFrame(function () { requestAnimationFrame(function () { document.title = 'painted'; }); });"
    "</script></body>";

// The yardstick: a window of its own holding one web view, nothing else; each round makes a new
// view in it, as a new tab does.
double bare_view(QQuickView& window, const QString& url) {
    QElapsedTimer t;
    t.start();
    QQmlComponent component(window.engine());
    component.setData("import QtQuick\nimport QtWebEngine\nWebEngineView { anchors.fill: parent }", QUrl());
    auto* view = qobject_cast<QQuickItem*>(component.create());
    view->setParentItem(window.contentItem());
    view->setProperty("url", QUrl(url));
    spin_until([&] { return view->property("title").toString() == QLatin1String("painted"); }, std::chrono::seconds(30));
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    delete view;
    return ms;
}

// Resident memory of this process and every process below it (the web engine's), in MiB.
double tree_rss_mib() {
    std::map<int, int> parent;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        const std::string name = e.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(e.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state;
        int ppid = 0;
        rest >> state >> ppid;
        parent[std::stoi(name)] = ppid;
    }
    double kib = 0;
    for (const auto& [pid, ppid] : parent) {
        int p = pid;
        while (p > 1 && p != getpid()) p = parent.count(p) ? parent[p] : 0;
        if (p != getpid()) continue;
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string l; std::getline(status, l);)
            if (l.rfind("VmRSS:", 0) == 0) kib += std::stod(l.substr(6));
    }
    return kib / 1024;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    kestova::browser::prepare_web_engine();
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    kestova::testing::HttpTestServer server([](const kestova::testing::SeenRequest&) {
        return kestova::testing::ScriptedReply{200, {{"Content-Type", "text/html"}}, kPage};
    });
    QTemporaryDir dir;
    auto& core = CorvaLib::instance();
    if (settle(core.init(kestova::ui::CoreLocation{KV_BRIDGE_LIBRARY, "built core"})).error) return 1;
    auto open = settle(core.api().appOpenDatabase(dir.path().toStdString()));
    if (!open.value) return 1;
    const std::optional<std::string> noTools;
    if (settle(core.api().indexerStart(open.value->databasePath, dir.path().toStdString(), noTools)).error) return 1;

    QQuickView window;
    window.resize(1000, 700);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    kestova::browser::PageViews* views = kestova::browser::install_page_views(&window);
    core.api().browserInit(dir.path().toStdString());
    core.api().browserShow(0, 0, 1000, 700);

    // A new tab through the core: the view is made, shown and loaded as the app does it.
    auto new_tab = [&](const std::string& url) {
        QElapsedTimer t;
        t.start();
        core.api().browserTabNew(url);
        uint32_t id = 0;
        for (const auto& tab : core.api().browserSnapshot().tabs)
            if (tab.active) id = tab.id;
        QQuickItem* view = views->view(id);
        spin_until([&] { return view && view->property("title").toString() == QLatin1String("painted"); },
                   std::chrono::seconds(30));
        const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
        core.api().browserTabClose(id);
        return ms;
    };

    QQuickView bareWindow;
    bareWindow.resize(1000, 700);
    bareWindow.setPosition(0, 0);
    bareWindow.show();
    if (!QTest::qWaitForWindowExposed(&bareWindow)) return 1;

    std::vector<double> bare, tab;
    for (int i = -1; i < rounds; ++i) {  // round -1 warms both up
        const std::string url = server.base() + "/page?n=" + std::to_string(i + 1);
        const double b = bare_view(bareWindow, QString::fromStdString(url + "&bare"));
        const double n = new_tab(url + "&tab");
        if (i >= 0) bare.push_back(b), tab.push_back(n);
    }
    const double mb = median(bare), mt = median(tab);
    std::printf("first paint, median of %d: bare view %.1f ms, new tab %.1f ms, ratio %.2f (goal <= 1.20)\n", rounds, mb,
                mt, mt / mb);

    // Memory: four pages kept open (the active tab and the three the view budget keeps) against
    // four bare views, each measured from the state before it.
    const double before = tree_rss_mib();
    std::vector<QQuickItem*> kept;
    for (int i = 0; i < 4; ++i) {
        QQmlComponent component(bareWindow.engine());
        component.setData("import QtQuick\nimport QtWebEngine\nWebEngineView { anchors.fill: parent }", QUrl());
        auto* view = qobject_cast<QQuickItem*>(component.create());
        view->setParentItem(bareWindow.contentItem());
        view->setProperty("url", QUrl(QString::fromStdString(server.base() + "/page?bare-kept=" + std::to_string(i))));
        spin_until([&] { return view->property("title").toString() == QLatin1String("painted"); }, std::chrono::seconds(30));
        kept.push_back(view);
    }
    const double bareKept = tree_rss_mib() - before;
    for (QQuickItem* v : kept) delete v;
    spin_until([] { return false; }, std::chrono::seconds(2));
    const double beforeTabs = tree_rss_mib();
    for (int i = 0; i < 4; ++i) {
        core.api().browserTabNew(server.base() + "/page?tab-kept=" + std::to_string(i));
        spin_until([&] { return core.api().browserSnapshot().title == "painted"; }, std::chrono::seconds(30));
    }
    const double tabsKept = tree_rss_mib() - beforeTabs;
    std::printf("memory of four open pages: bare views +%.0f MiB, tabs +%.0f MiB\n", bareKept, tabsKept);
    return 0;
}
