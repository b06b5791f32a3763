/*
 * Connects the plain C++ texts to QML and to Qt's own translation system. Both setters store their
 * value, announce it and call resolve, which picks the language, replaces Qt's default locale and
 * translators, builds a new L10nTexts and then emits languageChanged. The invokable methods
 * convert their arguments to UTF-8 strings, call the plain functions and convert the result back.
 */
#include "kestova/l10n/l10n_qml.hpp"

#include "kestova/api/records.hpp"

#include <QtCore/QCoreApplication>
#include <QtCore/QLibraryInfo>
#include <QtCore/QLocale>
#include <QtCore/QTranslator>
#include <QtQml/QQmlEngine>

#include <string>
#include <vector>

namespace kestova::l10n {

namespace {

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string text_of(const QVariant& value) {
    return value.isValid() && !value.isNull() ? value.toString().toStdString() : std::string{};
}

} // namespace

// Passing this to the base makes the map use this class's meta-object, so QML sees the invokable
// methods beside the keys.
L10nTexts::L10nTexts(const L10n& texts, QObject* parent)
    : QQmlPropertyMap(this, parent), texts_(texts) {
    // One insert of all texts: each single insert would rebuild the map's meta-object.
    QVariantHash all;
    // The one extra entry is localeName, which is added apart from the Text keys.
    all.reserve(kTextCount + 1);
    for (int i = 0; i < kTextCount; ++i) {
        const auto text = static_cast<Text>(i);
        all.insert(qs(text_key(text)), qs(texts.text(text)));
    }
    all.insert(QStringLiteral("localeName"), qs(texts.localeName()));
    insert(all);
    // After freeze no property can be added, so it must follow the insert.
    freeze();
}

QString L10nTexts::databaseProblemText(const QVariantMap& open) const {
    api::DatabaseOpen answer;
    answer.code = text_of(open.value(QStringLiteral("code")));
    answer.databasePath = text_of(open.value(QStringLiteral("databasePath")));
    // A missing field becomes 0 here, and an empty string in text_of.
    answer.foundSchema = open.value(QStringLiteral("foundSchema")).toLongLong();
    answer.supportedSchema = open.value(QStringLiteral("supportedSchema")).toLongLong();
    const QVariant backup = open.value(QStringLiteral("backupPath"));
    // Stays unset when QML gives null or nothing, so that database_problem_text writes its
    // no-backup text instead of an empty path.
    if (backup.isValid() && !backup.isNull()) answer.backupPath = backup.toString().toStdString();
    const QVariant detail = open.value(QStringLiteral("detail"));
    if (detail.isValid() && !detail.isNull()) answer.detail = detail.toString().toStdString();
    return QString::fromStdString(database_problem_text(texts_, answer));
}

QString L10nTexts::fill(const QString& key, const QVariantMap& values) const {
    const auto text = text_of_key(key.toStdString());
    if (!text) return {};
    std::vector<std::pair<std::string, std::string>> owned;
    for (auto it = values.begin(); it != values.end(); ++it) {
        owned.emplace_back(it.key().toStdString(), it.value().toString().toStdString());
    }
    // owned outlives the call below, so pairs can refer to its strings.
    std::vector<TextValue> pairs(owned.begin(), owned.end());
    // The qualified name is needed because the member fill hides the free function.
    return QString::fromStdString(::kestova::l10n::fill(texts_.text(*text), pairs));
}

QString L10nTexts::plural(const QString& zero, const QString& one, const QString& other,
                          double count) const {
    const std::string z = zero.toStdString(), o = one.toStdString(), r = other.toStdString();
    return QString::fromStdString(texts_.plural({z, o, r}, count));
}

// Forced because language_ already starts as en: an English choice would otherwise return early
// and leave texts_ null.
L10nQml::L10nQml() : system_(QLocale::system().uiLanguages()) { resolve(true); }

L10nQml* L10nQml::instance() {
    static L10nQml* const single = new L10nQml();
    return single;
}

L10nQml* L10nQml::create(QQmlEngine*, QJSEngine*) {
    L10nQml* single = instance();
    // Without this an engine could delete the object that instance keeps handing out.
    QJSEngine::setObjectOwnership(single, QJSEngine::CppOwnership);
    return single;
}

void L10nQml::setPreferredLanguage(const QString& code) {
    if (code == preferred_) return;
    preferred_ = code;
    // Emitted before resolve, so a handler that reads language here still sees the old one.
    emit preferredLanguageChanged();
    resolve(false);
}

void L10nQml::setSystemLanguages(const QStringList& locales) {
    if (locales == system_) return;
    system_ = locales;
    emit systemLanguagesChanged();
    resolve(false);
}

QString L10nQml::language() const { return qs(locale_name(language_)); }

QString L10nQml::intlLocale() const {
    return QString::fromStdString(::kestova::l10n::intl_locale(locale_name(language_)));
}

QString L10nQml::formatNumber(double value, const QString& pattern) const {
    return QString::fromStdString(
        format_number(intlLocale().toStdString(), value, pattern.toStdString()));
}

QString L10nQml::formatDate(double epochMs, const QString& skeleton) const {
    return QString::fromStdString(format_date(intlLocale().toStdString(),
                                              static_cast<int64_t>(epochMs),
                                              skeleton.toStdString()));
}

namespace {

class DialogTexts : public QTranslator {
public:
    // No catalogue is loaded, so the base class would report itself empty.
    bool isEmpty() const override { return false; }
    // An empty QString tells Qt that this translator has no answer, and the next one is asked. The
    // language is read on each call, so a change needs no reload.
    QString translate(const char* context, const char* source, const char*, int) const override {
        if (!context || !source || qstrcmp(context, "FileDialog") != 0) return {};
        const L10n& t = L10nQml::instance()->current();
        if (qstrcmp(source, "Filter") == 0) { const auto v = t.dialogFilter(); return QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size())); }
        if (qstrcmp(source, "File name") == 0) { const auto v = t.dialogFileName(); return QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size())); }
        return {};
    }
};

}  // namespace

void L10nQml::resolve(bool force) {
    std::vector<std::string> system;
    for (const QString& locale : system_) system.push_back(locale.toStdString());
    // Named so that the string_view made from it stays valid during the call.
    const std::string stored = preferred_.toStdString();
    const Language chosen = choose_language(
        preferred_.isEmpty() ? std::nullopt : std::optional<std::string_view>(stored), system);
    if (!force && chosen == language_) return;
    // Set first, because intlLocale and DialogTexts read it during the steps below.
    language_ = chosen;

    // Qt's own texts and formats: French stands in for Malagasy.
    const QString qt_locale = intlLocale();
    QLocale::setDefault(QLocale(qt_locale));
    if (qt_texts_) {
        // The application keeps a plain pointer, so the translator is taken out before it is
        // destroyed.
        QCoreApplication::removeTranslator(qt_texts_.get());
        qt_texts_.reset();
    }
    if (qt_locale != QStringLiteral("en")) {
        auto translator = std::make_unique<QTranslator>();
        // Looks for qt_fr; if that fails, qt_texts_ stays empty and Qt's texts remain English.
        if (translator->load(QLocale(qt_locale), QStringLiteral("qt"), QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(translator.get());
            qt_texts_ = std::move(translator);
        }
    }

    // Qt's own file dialog (shown where no desktop portal answers) names its fields in texts that
    // Qt's catalogues leave in English; they are answered from ours, asked before Qt's.
    if (!dialog_texts_ && QCoreApplication::instance()) {
        dialog_texts_ = std::make_unique<DialogTexts>();
        QCoreApplication::installTranslator(dialog_texts_.get());
    } else if (dialog_texts_) {
        // Qt asks the last installed translator first, so this one is moved back in front of the
        // catalogue installed above.
        QCoreApplication::removeTranslator(dialog_texts_.get());
        QCoreApplication::installTranslator(dialog_texts_.get());
    }

    // The old object stays alive while languageChanged makes bindings read the new one; the event
    // loop deletes it afterwards. On the first call it is null.
    L10nTexts* old = texts_;
    texts_ = new L10nTexts(lookup_l10n(language_), this);
    emit languageChanged();
    if (old) old->deleteLater();
}

} // namespace kestova::l10n
