// The QML singleton: texts by key, and bindings that follow a change of language.
#include "kestova/l10n/l10n_qml.hpp"

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>

#include <gtest/gtest.h>

#include <memory>

// A statically linked QML plugin must be pulled in by name. Otherwise the linker can drop it and
// the import of Kestova.L10n below fails.
Q_IMPORT_QML_PLUGIN(Kestova_L10nPlugin)

using kestova::l10n::L10nQml;

TEST(L10nQml, BindingsFollowTheLanguage) {
    int argc = 1;
    char name[] = "l10n_qml_test";
    char* argv[] = {name, nullptr};
    // The application object comes before the engine and keeps references to argc and argv, so
    // both have to outlive it.
    QCoreApplication app(argc, argv);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));

    L10nQml* l10n = L10nQml::instance();
    // The singleton may hold earlier settings, so both inputs are set first. There are no German
    // texts, so the choice falls to English and "Close".
    l10n->setSystemLanguages({QStringLiteral("de-DE")});
    l10n->setPreferredLanguage({});

    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQml
        import Kestova.L10n
        QtObject {
            property string close: L10n.texts.windowClose
            property string language: L10n.language
            property string problem: L10n.texts.databaseProblemText(
                { code: "too_new", foundSchema: 11, supportedSchema: 10 })
        })",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();

    EXPECT_EQ(object->property("close").toString(), "Close");
    EXPECT_TRUE(object->property("problem").toString().contains("schema 11"));

    // The object is not created again: the new values can only come from its bindings being
    // evaluated anew.
    l10n->setPreferredLanguage(QStringLiteral("mg"));
    EXPECT_EQ(object->property("close").toString(), "Hidio");
    EXPECT_EQ(object->property("language").toString(), "mg");
    EXPECT_TRUE(object->property("problem").toString().contains("fandrafetana 11"));
    EXPECT_EQ(l10n->intlLocale(), "fr");
    EXPECT_EQ(QLocale().language(), QLocale::French);  // Qt's own formats are French

    // An empty choice hands the decision back to the system list. German is passed over and
    // French, next in line, wins.
    l10n->setPreferredLanguage({});
    l10n->setSystemLanguages({QStringLiteral("de-DE"), QStringLiteral("fr-FR")});
    EXPECT_EQ(object->property("close").toString(), "Fermer");
    // The fields of Qt's own file dialog follow too, and nothing else of Qt's is touched.
    EXPECT_EQ(QCoreApplication::translate("FileDialog", "Filter"), "Filtre");
    EXPECT_EQ(QCoreApplication::translate("FileDialog", "File name"), "Nom du fichier");
    // Same source text under another context: it comes back untranslated.
    EXPECT_EQ(QCoreApplication::translate("Other", "Filter"), "Filter");
}
