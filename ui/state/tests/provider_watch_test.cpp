// QML's view of providers: values that follow changes, a family member by argument, a controller's
// invokable methods, and the error texts of a wrong name.
#include "kestova/state/container.hpp"

#include <gtest/gtest.h>

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>

#include <memory>

// Links in and registers the static plugin, so that the QML import below can find its types.
Q_IMPORT_QML_PLUGIN(Kestova_StatePlugin)

using namespace kestova::state;

namespace {

// QObject has to be the first base for moc, whose output is included at the end.
class Tally : public QObject, public Notifier<int> {
    Q_OBJECT
public:
    int build(Ref) override { return 1; }
    // Q_INVOKABLE lets QML call this on the notifier.
    Q_INVOKABLE void add(int n) { setState(state() + n); }
};

const NotifierProvider<Tally> tallyProvider;
const ProviderFamily<int, int> squareFamily([](Ref, const int& n) { return n * n; });

TEST(ProviderWatch, FollowsProvidersFromQml) {
    exposeToQml("test.tally", tallyProvider);
    // The function turns the QML argument into the family's int key.
    exposeToQml("test.square", squareFamily, [](const QVariant& v) { return v.toInt(); });

    Container container;
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    container.attach(&engine);

    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQml
        import Kestova.State
        QtObject {
            property ProviderWatch tally: ProviderWatch { provider: "test.tally" }
            property ProviderWatch square: ProviderWatch { provider: "test.square"; argument: side }
            property ProviderWatch missing: ProviderWatch { provider: "test.none" }
            property int side: 4
            property int shown: tally.value
            function bump() { tally.notifier.add(2) }
        })",
                      QUrl());
    // Declared after the engine and so destroyed before it.
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();

    EXPECT_EQ(root->property("shown").toInt(), 1);
    // 1 + 2 gives 3, and the binding on shown has followed by the time the call returns, with no
    // turn of the event loop.
    QMetaObject::invokeMethod(root.get(), "bump");
    EXPECT_EQ(root->property("shown").toInt(), 3);
    EXPECT_EQ(container.read(tallyProvider), 3);

    auto* square = root->property("square").value<QObject*>();
    EXPECT_EQ(square->property("value").toInt(), 16);
    // The new argument selects another family member: 5 * 5 gives 25 in place of 4 * 4.
    root->setProperty("side", 5);
    EXPECT_EQ(square->property("value").toInt(), 25);

    // An unknown name does not stop the component from being created; the watch reports it through
    // its own properties.
    auto* missing = root->property("missing").value<QObject*>();
    EXPECT_TRUE(missing->property("hasError").toBool());
    EXPECT_EQ(missing->property("error").toString(), "no provider named test.none");
}

}  // namespace

#include "provider_watch_test.moc"
