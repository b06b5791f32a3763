#pragma once
// The texts as QML sees them: the singleton `L10n` of the module Kestova.L10n.
//
// - `preferredLanguage` is the stored choice ("en", "fr", "mg"; empty = follow the system);
//   `systemLanguages` the system's preferred locales, in the user's order (QLocale::uiLanguages at
//   creation). From both, `language` is chosen by `choose_language`.
// - `texts` holds every fixed text by key (`L10n.texts.windowClose`) and the functions for texts
//   with values. A change of language replaces `texts` by a new object and emits
//   `languageChanged`, so every binding that read a text is evaluated again.
// - With the language also the process's default QLocale and Qt's own translations follow: French
//   for a Malagasy interface, since Qt has neither texts nor formats in Malagasy.
// - UI thread only. The singleton lives as long as the process; QML never owns it.
#include "kestova/l10n/l10n.hpp"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QTranslator>
#include <QtCore/QVariantMap>
#include <QtQml/QQmlPropertyMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQmlEngine;
class QJSEngine;

namespace kestova::l10n {

class L10nTexts : public QQmlPropertyMap {
    Q_OBJECT
    QML_ANONYMOUS
public:
    L10nTexts(const L10n& texts, QObject* parent);

    // `open`: a DatabaseOpen answer as QML holds it (code, databasePath, foundSchema,
    // supportedSchema, backupPath, detail).
    Q_INVOKABLE QString databaseProblemText(const QVariantMap& open) const;
    // The text of `key` with its named places filled from `values`; empty for an unknown key.
    Q_INVOKABLE QString fill(const QString& key, const QVariantMap& values) const;
    // A counted text from its three forms (`zero` may be empty).
    Q_INVOKABLE QString plural(const QString& zero, const QString& one, const QString& other,
                               double count) const;

private:
    const L10n& texts_;
};

class L10nQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(L10n)
    QML_SINGLETON
    Q_PROPERTY(QString preferredLanguage READ preferredLanguage WRITE setPreferredLanguage NOTIFY
                   preferredLanguageChanged)
    Q_PROPERTY(QStringList systemLanguages READ systemLanguages WRITE setSystemLanguages NOTIFY
                   systemLanguagesChanged)
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)
    Q_PROPERTY(QString intlLocale READ intlLocale NOTIFY languageChanged)
    Q_PROPERTY(kestova::l10n::L10nTexts* texts READ texts NOTIFY languageChanged)
public:
    static L10nQml* instance();
    static L10nQml* create(QQmlEngine*, QJSEngine*);

    QString preferredLanguage() const { return preferred_; }
    void setPreferredLanguage(const QString& code);
    QStringList systemLanguages() const { return system_; }
    void setSystemLanguages(const QStringList& locales);

    QString language() const;
    QString intlLocale() const;
    L10nTexts* texts() const { return texts_; }
    const L10n& current() const { return lookup_l10n(language_); }

    Q_INVOKABLE QString formatNumber(double value, const QString& pattern = QStringLiteral("#,##0")) const;
    // `epochMs`: milliseconds since 1970; `skeleton` an ICU skeleton ("E", "MMMMEEEEd").
    Q_INVOKABLE QString formatDate(double epochMs, const QString& skeleton) const;

signals:
    void preferredLanguageChanged();
    void systemLanguagesChanged();
    void languageChanged();

private:
    L10nQml();
    void resolve(bool force);

    QString preferred_;
    QStringList system_;
    Language language_ = Language::en;
    QPointer<L10nTexts> texts_;
    std::unique_ptr<QTranslator> qt_texts_;
    std::unique_ptr<QTranslator> dialog_texts_;  // what Qt leaves untranslated in its own file dialog
};

} // namespace kestova::l10n
