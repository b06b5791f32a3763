// How the runner reads the argument of a channel call: a map with string keys, anything else read
// as an empty map, and three lookups that fall back to a default for a missing key or a value of
// the wrong kind (no call fails for a bad argument).
#pragma once

#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVariantMap>

#include <cstdint>

namespace kestova::runner {

// The argument as a map; anything that is not a map (or a hash) reads as the empty map.
inline QVariantMap ArgumentMap(const QVariant& argument) {
    if (argument.typeId() == QMetaType::QVariantMap) return argument.toMap();
    if (argument.typeId() == QMetaType::QVariantHash) {
        QVariantMap map;
        const QVariantHash hash = argument.toHash();
        for (auto it = hash.cbegin(); it != hash.cend(); ++it) map.insert(it.key(), it.value());
        return map;
    }
    return {};
}

// True only when the key is present and holds the boolean true.
inline bool MapBool(const QVariantMap& map, const char* key) {
    const QVariant v = map.value(QLatin1String(key));
    return v.typeId() == QMetaType::Bool && v.toBool();
}

// A 32-bit integer as it is, the low 32 bits of a 64-bit one, else `fallback` (reals, texts and
// booleans are not integers).
inline int32_t MapInt(const QVariantMap& map, const char* key, int32_t fallback) {
    const QVariant v = map.value(QLatin1String(key));
    switch (v.typeId()) {
    case QMetaType::Int: return v.toInt();
    case QMetaType::UInt: return static_cast<int32_t>(v.toUInt());
    case QMetaType::LongLong: return static_cast<int32_t>(static_cast<uint32_t>(v.toLongLong() & 0xFFFFFFFF));
    case QMetaType::ULongLong: return static_cast<int32_t>(static_cast<uint32_t>(v.toULongLong() & 0xFFFFFFFF));
    default: return fallback;
    }
}

// The text, or the empty string for anything else.
inline QString MapString(const QVariantMap& map, const char* key) {
    const QVariant v = map.value(QLatin1String(key));
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

}  // namespace kestova::runner
