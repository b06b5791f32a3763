// API records as values QML can bind to, made generically from the api/ field lists.
//
// to_qml(): a record becomes a QVariantMap keyed by its field names; a list a QVariantList; an
// absent optional an invalid QVariant (null/undefined in QML); an enumeration its member's name;
// texts QString. Numbers: i32/u32/f64/bool as they are; i64 as qint64. u64 becomes a double, the
// number type QML holds: exact up to 2^53, rounded above (byte counts beyond 8 PiB, the "u64 max"
// of a malformed size, generation counters near the top of the range). C++ code keeps the exact
// uint64_t and saturates where it computes (client_rules.hpp).
//
// from_qml(): the reverse, for argument records built in QML. A missing key keeps the field's
// default; a value of the wrong kind, an unknown enumeration name or a negative number for an
// unsigned field throws std::invalid_argument naming the field, so nothing half-converted is sent.
// Pure functions; any thread.
#pragma once

#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "kestova/api/functions.hpp"

namespace kestova::ui {

template <class T>
QVariant to_qml(const T& value);

template <class T>
T from_qml(const QVariant& value, std::string_view where = "value");

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

[[noreturn]] void bad_qml_value(std::string_view where, std::string_view wanted);

}  // namespace detail

template <class T>
QVariant to_qml(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        return QVariant(value);
    } else if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t> || std::is_same_v<T, double>) {
        return QVariant::fromValue(value);
    } else if constexpr (std::is_same_v<T, int64_t>) {
        return QVariant::fromValue(static_cast<qint64>(value));
    } else if constexpr (std::is_same_v<T, uint64_t>) {
        return QVariant(static_cast<double>(value));
    } else if constexpr (std::is_same_v<T, std::string>) {
        return QVariant(QString::fromStdString(value));
    } else if constexpr (api::WireEnum<T>) {
        return QVariant(QString::fromUtf8(api::enum_name(value).data(), static_cast<qsizetype>(api::enum_name(value).size())));
    } else if constexpr (detail::IsOptional<T>::value) {
        return value ? to_qml(*value) : QVariant();
    } else if constexpr (detail::IsVector<T>::value) {
        QVariantList list;
        list.reserve(static_cast<qsizetype>(value.size()));
        for (const auto& item : value) list.push_back(to_qml(item));
        return list;
    } else if constexpr (std::is_same_v<T, api::Unit>) {
        return QVariant();
    } else if constexpr (api::WireRecord<T>) {
        QVariantMap map;
        constexpr auto names = api::field_names<T>();
        std::size_t i = 0;
        std::apply(
            [&](const auto&... field) {
                ((map.insert(QString::fromUtf8(names[i].data(), static_cast<qsizetype>(names[i].size())),
                             to_qml(field)),
                  ++i),
                 ...);
            },
            value.kv_fields());
        return map;
    } else {
        static_assert(sizeof(T) == 0, "no QML form for this type");
    }
}

template <class T>
T from_qml(const QVariant& v, std::string_view where) {
    if constexpr (detail::IsOptional<T>::value) {
        if (!v.isValid() || v.isNull()) return std::nullopt;
        return from_qml<typename T::value_type>(v, where);
    } else if constexpr (std::is_same_v<T, bool>) {
        if (v.typeId() != QMetaType::Bool) detail::bad_qml_value(where, "a boolean");
        return v.toBool();
    } else if constexpr (std::is_arithmetic_v<T>) {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok || !std::isfinite(d) || v.typeId() == QMetaType::QString || v.typeId() == QMetaType::Bool)
            detail::bad_qml_value(where, "a number");
        if constexpr (std::is_integral_v<T>) {
            // Integers must be whole and inside the field's range.
            if (std::trunc(d) != d || d < static_cast<double>(std::numeric_limits<T>::min()) ||
                d >= std::ldexp(1.0, std::numeric_limits<T>::digits))
                detail::bad_qml_value(where, "a whole number in range");
            if (v.typeId() == QMetaType::LongLong) return static_cast<T>(v.toLongLong());
            if (v.typeId() == QMetaType::ULongLong) return static_cast<T>(v.toULongLong());
            return static_cast<T>(d);
        } else {
            return static_cast<T>(d);
        }
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (v.typeId() != QMetaType::QString) detail::bad_qml_value(where, "a text");
        return v.toString().toStdString();
    } else if constexpr (api::WireEnum<T>) {
        const std::string name = from_qml<std::string>(v, where);
        constexpr auto names = api::enum_names<T>();
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return static_cast<T>(i);
        detail::bad_qml_value(where, "a member name");
    } else if constexpr (detail::IsVector<T>::value) {
        if (!v.canConvert<QVariantList>() || v.typeId() == QMetaType::QString) detail::bad_qml_value(where, "a list");
        T out;
        const QVariantList list = v.toList();
        out.reserve(static_cast<std::size_t>(list.size()));
        for (const QVariant& item : list) out.push_back(from_qml<typename T::value_type>(item, where));
        return out;
    } else if constexpr (api::WireRecord<T>) {
        if (v.typeId() != QMetaType::QVariantMap) detail::bad_qml_value(where, "an object");
        const QVariantMap map = v.toMap();
        T out{};
        constexpr auto names = api::field_names<T>();
        std::size_t i = 0;
        std::apply(
            [&](auto&... field) {
                (
                    [&] {
                        const std::string_view name = names[i++];
                        const QString key = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
                        auto it = map.find(key);
                        if (it != map.end())
                            field = from_qml<std::remove_cvref_t<decltype(field)>>(*it, name);
                    }(),
                    ...);
            },
            out.kv_fields());
        return out;
    } else {
        static_assert(sizeof(T) == 0, "no QML form for this type");
    }
}

}  // namespace kestova::ui
