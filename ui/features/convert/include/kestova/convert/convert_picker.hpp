#pragma once
// The format picker's rules: which tab opens first, which format is highlighted, which tabs can
// be opened, what the search finds and the rows of every tab. The panel itself (ConvertPicker.qml)
// only draws `rows`, `formats` and `tabs` and calls back. Qt Core only.
#include <QtCore/QObject>
#include <QtCore/QVariantList>

#include <optional>
#include <set>
#include <vector>

#include "kestova/convert/convert_data.hpp"

namespace kestova::convert {

class ConvertPicker : public QObject {
    Q_OBJECT
    Q_PROPERTY(int tab READ tab NOTIFY changed)
    Q_PROPERTY(QString query READ query NOTIFY changed)
    Q_PROPERTY(bool forAll READ forAll NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed)
    Q_PROPERTY(QVariantList formats READ formats NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // "formats" (format column and presets), "picks" (recent or devices), "empty" (a text alone)
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(QString specHeader READ specHeader NOTIFY changed)
    Q_PROPERTY(QString help READ help NOTIFY changed)
    Q_PROPERTY(QString applyText READ applyText NOTIFY changed)
public:
    ConvertPicker(std::set<ConvertCategory> allowed, std::optional<ConvertPick> current, std::vector<ConvertPick> recents,
                  int count, QObject* parent = nullptr);

    int tab() const { return tab_; }
    QString query() const { return query_; }
    bool forAll() const { return forAll_; }
    int count() const { return count_; }
    QString format() const { return format_; }
    bool canOpen(int tab) const;
    QVariantList tabs() const;
    QVariantList formats() const;
    QVariantList rows() const;
    QString body() const;
    QString emptyText() const;
    QString specHeader() const;
    QString help() const;
    QString applyText() const;

    Q_INVOKABLE void openTab(int tab);
    Q_INVOKABLE void setQuery(const QString& query);
    Q_INVOKABLE void setFormat(const QString& format);
    Q_INVOKABLE void setForAll(bool on);
    // Answers the pick of row `index` of `rows` (with the apply-to-all flag), or nothing.
    Q_INVOKABLE void choose(int index);

    // The picks behind `rows`, in order.
    std::vector<ConvertPick> rowPicks() const;
    // The formats listed in the format column (search results or the tab's category).
    std::vector<ConvertChoice> listedFormats() const;

signals:
    void changed();
    void chosen(const kestova::convert::ConvertPick& pick, bool forAll);

private:
    bool searching() const;
    ConvertChoice resolved() const;

    std::set<ConvertCategory> allowed_;
    std::optional<ConvertPick> current_;
    std::vector<ConvertPick> recents_;
    int count_ = 0;
    int tab_ = 1;
    QString format_;
    QString query_;
    bool forAll_ = false;
};

// The panel's top-left corner for an anchor rectangle in a route of W × H (620 × 430 panel).
QPointF picker_position(const QRectF& anchor, double W, double H);

}  // namespace kestova::convert
