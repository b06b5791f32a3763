// Reading outside JSON straight into the project's own records, without a value tree.
//
// A record type is a C++ struct whose fields are declared once in a `RecordFields<R>`
// specialisation: the JSON key and the member. The member's type says how its value is read:
//
//   std::optional<std::string>     text: a string, or null for absent; any other type refuses
//   std::optional<std::uint64_t>   count: a non-negative integer; anything else reads as absent
//   std::optional<std::uint32_t>   count in 0..4294967295; anything else reads as absent, or
//                                  refuses when the field is declared `Reading::strict`
//   std::optional<double>          number: any JSON number; anything else reads as absent
//   std::optional<bool>            flag: true or false; anything else reads as absent
//   Value                          any value, kept as it is (null for absent); a repeated key
//                                  inside refuses, or keeps its later value with
//                                  `Reading::later_keys_win`
//   std::optional<std::vector<S>>  list of records S: an array of records, or null for absent
//   std::optional<std::map<std::string, std::vector<S>>>
//                                  map of record lists: an object whose values are arrays of
//                                  records, or null for absent; a repeated key keeps its last list
//
// A record is read from an object keyed by the field names, or from an array that holds every
// field positionally in declaration order. A key the record does not list is skipped with its
// value, which is never stored; a listed key given twice refuses the text. Lists and records of
// the wrong JSON type, or a record array of the wrong length, refuse the text and the fault names
// the record. Every fault but a size or syntax fault ends in "at line L, column C".
//
// The size cap, the nesting bound and the strict syntax are those of parse() (json.hpp).
// Reading is one pass over the text; pure, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <tl/expected.hpp>

#include "kestova/json/json.hpp"

namespace kestova::json {

enum class FieldKind : std::uint8_t { text, count64, count32, strict_count32, number, flag, any, list, map };

struct RecordType;

// One field of a record type, as the reader sees it. Built by field<>() below.
struct FieldType {
    std::string_view key;
    FieldKind kind;
    void* (*slot)(void* record);                         // the member
    void* (*engage)(void* slot) = nullptr;               // list: its emptied vector; map: its emptied map
    void* (*entry)(void* map, std::string&& key) = nullptr;  // map: the emptied vector under the key
    void* (*append)(void* vector) = nullptr;             // list, map: a new element record
    const RecordType* element = nullptr;                 // list, map: the element's record type
    bool later_keys_win = false;                         // any: a repeated key inside keeps its later value
};

struct RecordType {
    std::string_view name;
    std::span<const FieldType> fields;  // at most 64
};

// Specialise with `static constexpr std::string_view name` and `static constexpr std::array fields`.
template <class R>
struct RecordFields;

template <class R>
constexpr RecordType make_record_type() {
    static_assert(RecordFields<R>::fields.size() <= 64, "a record reads at most 64 fields");
    return RecordType{RecordFields<R>::name, RecordFields<R>::fields};
}

template <class R>
inline constexpr RecordType kRecordType = make_record_type<R>();

// `strict` applies to 32-bit counts; `later_keys_win` to whole values (Value), inside which a
// repeated key then keeps its later value instead of refusing the text.
enum class Reading { lenient, strict, later_keys_win };

namespace detail {

template <class T>
struct MemberOf;
template <class C, class M>
struct MemberOf<M C::*> {
    using record = C;
    using type = M;
};

template <class T>
struct ListOf : std::false_type {};
template <class S>
struct ListOf<std::optional<std::vector<S>>> : std::true_type {
    using element = S;
};

template <class T>
struct MapOf : std::false_type {};
template <class S>
struct MapOf<std::optional<std::map<std::string, std::vector<S>>>> : std::true_type {
    using element = S;
};

template <auto Member>
void* slot(void* record) {
    using R = typename MemberOf<decltype(Member)>::record;
    return &(static_cast<R*>(record)->*Member);
}

template <class T>
void* engage(void* slot) {
    auto& member = *static_cast<T*>(slot);
    member.emplace();
    return &*member;
}

template <class S>
void* entry(void* map, std::string&& key) {
    auto& list = (*static_cast<std::map<std::string, std::vector<S>>*>(map))[std::move(key)];
    list.clear();
    return &list;
}

template <class S>
void* append(void* vector) {
    return &static_cast<std::vector<S>*>(vector)->emplace_back();
}

}  // namespace detail

template <auto Member>
constexpr FieldType field(std::string_view key, Reading reading = Reading::lenient) {
    using M = typename detail::MemberOf<decltype(Member)>::type;
    FieldType f{key, FieldKind::any, &detail::slot<Member>};
    if constexpr (std::is_same_v<M, std::optional<std::string>>) {
        f.kind = FieldKind::text;
    } else if constexpr (std::is_same_v<M, std::optional<std::uint64_t>>) {
        f.kind = FieldKind::count64;
    } else if constexpr (std::is_same_v<M, std::optional<std::uint32_t>>) {
        f.kind = reading == Reading::strict ? FieldKind::strict_count32 : FieldKind::count32;
    } else if constexpr (std::is_same_v<M, std::optional<double>>) {
        f.kind = FieldKind::number;
    } else if constexpr (std::is_same_v<M, std::optional<bool>>) {
        f.kind = FieldKind::flag;
    } else if constexpr (std::is_same_v<M, Value>) {
        f.kind = FieldKind::any;
        f.later_keys_win = reading == Reading::later_keys_win;
    } else if constexpr (detail::ListOf<M>::value) {
        using S = typename detail::ListOf<M>::element;
        f.kind = FieldKind::list;
        f.engage = &detail::engage<M>;
        f.append = &detail::append<S>;
        f.element = &kRecordType<S>;
    } else {
        static_assert(detail::MapOf<M>::value, "no JSON reading for this member type");
        using S = typename detail::MapOf<M>::element;
        f.kind = FieldKind::map;
        f.engage = &detail::engage<M>;
        f.entry = &detail::entry<S>;
        f.append = &detail::append<S>;
        f.element = &kRecordType<S>;
    }
    return f;
}

// Reads `text` into `record` (a default-constructed object of `type`'s record).
tl::expected<void, ParseError> read_record(std::string_view text, const RecordType& type, void* record,
                                           const Options& options = {});

template <class R>
tl::expected<R, ParseError> read_record(std::string_view text, const Options& options = {}) {
    R record{};
    if (auto read = read_record(text, kRecordType<R>, &record, options); !read) return tl::unexpected(std::move(read.error()));
    return record;
}

}  // namespace kestova::json
