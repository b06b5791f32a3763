/*
 * Turns location strings into matches against a route table, and paths with values back into
 * locations. A location is first split into a raw path and a raw query; the path's segments are
 * then compared with the table depth first, and only a matched route has its query parameters
 * read. Decoding comes after splitting, so an escaped "/" or "&" stays inside its segment or
 * value. The resulting match points into the table, which must outlive it and stay unmodified.
 */
#include <QtCore/QByteArray>
#include <QtCore/QRegularExpression>

#include <map>

#include "kestova/router/router.hpp"

namespace kestova::router {

namespace {

// Percent escapes as UTF-8, "+" as a space (the form encoding that links built elsewhere use).
QString decode_component(QString text, bool plusIsSpace) {
    // Pluses are replaced before the escapes are decoded: "%2B" is still an escape here and comes
    // out as a real plus, so "a+b%2Bc" becomes "a b+c".
    if (plusIsSpace) text.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8()));
}

struct SplitLocation {
    QString rawPath;   // as written, normalised
    QString rawQuery;  // without "?"
};

SplitLocation split(const QString& location) {
    QString text = location.trimmed();
    // The fragment is cut before "?" is looked for, so in "/a#f?x=1" the "?" belongs to the
    // fragment and the query stays empty.
    if (const auto hash = text.indexOf(QLatin1Char('#')); hash >= 0) text.truncate(hash);
    SplitLocation out;
    if (const auto q = text.indexOf(QLatin1Char('?')); q >= 0) {
        out.rawQuery = text.mid(q + 1);
        text.truncate(q);
    }
    // A relative or empty path gains its leading slash: "a/" ends as "/a" and "" as "/". The size
    // check in the loop keeps the root from being chopped away.
    if (!text.startsWith(QLatin1Char('/'))) text.prepend(QLatin1Char('/'));
    while (text.size() > 1 && text.endsWith(QLatin1Char('/'))) text.chop(1);
    out.rawPath = text;
    return out;
}

// Later occurrences of a key win.
std::map<QString, QString> parse_query(const QString& rawQuery) {
    std::map<QString, QString> out;
    for (const QString& part : rawQuery.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        // Only the first "=" separates, so "u=a=b" gives u the value "a=b". A part without one, as
        // in "?flag", is a key with an empty value.
        const auto eq = part.indexOf(QLatin1Char('='));
        const QString key = decode_component(eq < 0 ? part : part.left(eq), true);
        const QString value = eq < 0 ? QString("") : decode_component(part.mid(eq + 1), true);
        out[key] = value;
    }
    return out;
}

// The pattern is needed because toLongLong alone also accepts surrounding spaces: "+7" gives 7,
// while " 7" is refused. Digits beyond the 64-bit range, such as 9223372036854775808, pass the
// pattern but fail the conversion, so they count as invalid too.
std::optional<qint64> parse_decimal(const QString& text) {
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    if (!decimal.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 v = text.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return v;
}

// The parameter's value from `raw` (nullopt: missing), or its default; invalid QVariant: none.
QVariant resolve(const Param& param, const std::optional<QString>& raw) {
    if (raw) {
        switch (param.kind) {
            case Param::Kind::text:
                // A text that is present is taken as it is: "?x=" yields the empty string, not the
                // default.
                return *raw;
            case Param::Kind::integer:
                if (auto v = parse_decimal(*raw)) return QVariant(*v);
                break;
            case Param::Kind::enumeration:
                if (param.members.contains(*raw)) return *raw;
                break;
        }
    }
    return param.fallback;
}

// Writes to `out` only once every segment has matched. The segment counts must be equal, so a path
// never matches a longer route by its beginning, and the root matches only a route path without
// segments.
bool match_route(const Route& route, const QStringList& segments, Match& out) {
    const QStringList pattern = route.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pattern.size() != segments.size()) return false;
    QVariantMap pathValues;
    QStringList filled;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QString& want = pattern[i];
        const QString got = decode_component(segments[i], false);
        if (want.startsWith(QLatin1Char(':'))) {
            if (got.isEmpty()) return false;
            pathValues.insert(want.mid(1), got);
            // The segment is kept as written, so the matched location stays encoded: "/a%2Fb"
            // under "/:n" gives n the value "a/b" but the matched location "/a%2Fb".
            filled << segments[i];
        } else if (want != got) {
            return false;
        } else {
            filled << segments[i];
        }
    }
    for (auto it = pathValues.begin(); it != pathValues.end(); ++it) {
        // A value that its rule refuses does not undo the match: the rule's default takes its
        // place, or without a default the parameter is absent.
        Param rule = Param{it.key(), Param::Kind::text, {}, QVariant()};
        for (const Param& p : route.pathParams)
            if (p.name == it.key()) rule = p;
        const QVariant v = resolve(rule, it.value().toString());
        if (v.isValid()) out.params.insert(it.key(), v);
    }
    out.matchedLocation = QLatin1Char('/') + filled.join(QLatin1Char('/'));
    return true;
}

// `shells` is one list shared by the whole recursion and holds the shells open at the current
// depth. The first hit ends the walk, so with "/:n" listed before "/a" the location "/a" goes to
// "/:n".
bool search(const std::vector<RouteNode>& nodes, const QStringList& segments, QStringList& shells, Match& out) {
    for (const RouteNode& node : nodes) {
        if (node.route) {
            Match attempt;
            if (match_route(*node.route, segments, attempt)) {
                out.route = &*node.route;
                out.params = attempt.params;
                out.matchedLocation = attempt.matchedLocation;
                out.shells = shells;
                return true;
            }
        } else {
            // Popped again when nothing below matched, so that a sibling's match does not inherit
            // this shell. After a hit the list has already been copied into the match.
            shells.push_back(node.shell);
            if (search(node.children, segments, shells, out)) return true;
            shells.pop_back();
        }
    }
    return false;
}

bool unreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

QString encode_component(const QString& text) {
    QString out;
    const QByteArray utf8 = text.toUtf8();
    static const char* hex = "0123456789ABCDEF";
    for (const char ch : utf8) {
        // The cast keeps bytes above 127 from being negative where char is signed, which would
        // index `hex` out of range. For example, byte 0xC3 gives 12 and 3, written "%C3".
        const auto c = static_cast<unsigned char>(ch);
        if (unreserved(static_cast<char>(c))) {
            out += QLatin1Char(static_cast<char>(c));
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[c >> 4]);
            out += QLatin1Char(hex[c & 15]);
        }
    }
    return out;
}

}  // namespace

QString page_kind_name(PageKind kind) {
    switch (kind) {
        case PageKind::screen:
            return QStringLiteral("screen");
        case PageKind::player:
            return QStringLiteral("player");
        case PageKind::plain:
            return QStringLiteral("plain");
    }
    // Reached only by a value outside the enumeration.
    return QStringLiteral("screen");
}

QString normalize_location(const QString& location) {
    const SplitLocation s = split(location);
    return s.rawQuery.isEmpty() ? s.rawPath : s.rawPath + QLatin1Char('?') + s.rawQuery;
}

QString build_location(const QString& path, const std::vector<std::pair<QString, QString>>& query) {
    QString out = path;
    QChar sep = QLatin1Char('?');
    for (const auto& [key, value] : query) {
        out += sep + encode_component(key) + QLatin1Char('=') + encode_component(value);
        sep = QLatin1Char('&');
    }
    return out;
}

namespace {

// Appends to `out` in table order, descending into shells, whose names leave no trace in the
// locations. A route "/a" with an enumeration tab of v and w gives "/a", "/a?tab=v" and
// "/a?tab=w".
void add_visits(const std::vector<RouteNode>& nodes, QStringList& out) {
    auto add = [&out](const QString& location) {
        if (!out.contains(location)) out.push_back(location);
    };
    for (const RouteNode& node : nodes) {
        if (!node.route) {
            add_visits(node.children, out);
            continue;
        }
        const Route& r = *node.route;
        if (!r.path.contains(QLatin1Char(':'))) {
            add(r.path);
            for (const Param& p : r.query) {
                if (p.kind != Param::Kind::enumeration) continue;
                for (const QString& member : p.members) add(build_location(r.path, {{p.name, member}}));
            }
            continue;
        }
        // One ":name" segment taken by an enumeration: each member in its place.
        for (const Param& p : r.pathParams) {
            if (p.kind != Param::Kind::enumeration) continue;
            for (const QString& member : p.members) {
                // A fresh copy for each member, because replace() edits the string in place and
                // the placeholder would be gone for the next one.
                QString path = r.path;
                add(path.replace(QLatin1Char(':') + p.name, member));
            }
        }
    }
}

}  // namespace

QStringList visit_locations(const RouteTable& table) {
    QStringList out;
    add_visits(table, out);
    return out;
}

Match match(const RouteTable& table, const QString& location) {
    const SplitLocation s = split(location);
    Match out;
    out.location = s.rawQuery.isEmpty() ? s.rawPath : s.rawPath + QLatin1Char('?') + s.rawQuery;
    out.path = decode_component(s.rawPath, false);
    // Split from the raw path, not from the decoded one, so that an escaped slash does not create
    // a segment. Empty parts are skipped, so "/a//b" matches the route "/a/b".
    const QStringList segments = s.rawPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList shells;
    if (!search(table, segments, shells, out)) {
        // The page key is built from this, so two different unknown paths get different keys.
        out.matchedLocation = s.rawPath;
        out.error = QStringLiteral("no route for %1").arg(out.path);
        return out;
    }
    const std::map<QString, QString> query = parse_query(s.rawQuery);
    // Only parameters the route declares are read; others stay visible in the location but not in
    // `params`. A query value is inserted after the path values and replaces a path parameter of
    // the same name.
    for (const Param& p : out.route->query) {
        std::optional<QString> raw;
        if (auto it = query.find(p.name); it != query.end()) raw = it->second;
        const QVariant v = resolve(p, raw);
        if (v.isValid()) out.params.insert(p.name, v);
    }
    return out;
}

}  // namespace kestova::router
