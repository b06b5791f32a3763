// The core's one JSON reader, and the value it reads into.
//
// parse() accepts strict JSON only: one value (RFC 8259) with white space around it and nothing
// after it, no comments, strings in well-formed UTF-8. Nesting is bounded before anything is
// built: an array or object more than `max_depth` levels deep (at most kMaxDepth) is refused, so
// nothing that walks a parsed value — dump(), the destructor, a caller's reader — recurses
// deeper than that. Object members are kept sorted by key (byte order); a key repeated within
// one object keeps its last value, or is refused when the caller asks for that.
//
// The reader is the only place that knows the third-party parser behind it; Value holds the
// project's own types. Every function is pure and may run on any thread.
//
// Failures (the message is the text callers pass on):
//   syntax         "invalid JSON: " followed by the parser's description and position
//   too_deep       "invalid JSON: nested deeper than 256 levels" (with the limit in force)
//   duplicate_key  "invalid JSON: duplicate key " followed by the key as a JSON string
//   too_large      "invalid JSON: longer than N bytes" when the text exceeds `max_bytes`
//   wrong_type     (records.hpp) a value of the wrong JSON type or a record of the wrong length
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

namespace kestova::json {

inline constexpr std::size_t kMaxDepth = 256;

class Value;
using Array = std::vector<Value>;

// The members of an object, sorted by key, each key once.
class Object {
public:
    using Member = std::pair<std::string, Value>;

    Object() = default;
    // Sorts `members`; of a repeated key the last one stays.
    explicit Object(std::vector<Member> members);

    // The member's value, or null when there is none.
    const Value* find(std::string_view key) const noexcept;

    // Defined below Value: a member's type must be complete before the vector's members are used.
    std::size_t size() const noexcept;
    bool empty() const noexcept;
    std::vector<Member>::const_iterator begin() const noexcept;
    std::vector<Member>::const_iterator end() const noexcept;

private:
    std::vector<Member> members_;
};

enum class Type { null, boolean, integer, unsigned_integer, floating, string, array, object };

class Value {
public:
    // Integers the reader finds are std::uint64_t when not negative and std::int64_t otherwise;
    // any other number (a fraction, an exponent, a value beyond 64 bits) is a double.
    using Storage = std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, double, std::string, Array, Object>;

    // Implicit, like the alternatives they hold. An integer is stored as the reader would store
    // it: std::uint64_t when not negative, std::int64_t otherwise.
    Value() noexcept : v_(nullptr) {}
    Value(std::nullptr_t) noexcept : v_(nullptr) {}
    Value(bool v) noexcept : v_(v) {}
    template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>, int> = 0>
    Value(I v) noexcept : v_(from_integer(v)) {}
    Value(double v) noexcept : v_(v) {}
    Value(std::string v) noexcept : v_(std::move(v)) {}
    Value(const char* v) : v_(std::string(v)) {}
    Value(Array v) noexcept : v_(std::move(v)) {}
    Value(Object v) noexcept : v_(std::move(v)) {}

    Type type() const noexcept { return static_cast<Type>(v_.index()); }
    bool is_null() const noexcept { return type() == Type::null; }
    bool is_string() const noexcept { return type() == Type::string; }
    bool is_array() const noexcept { return type() == Type::array; }
    bool is_object() const noexcept { return type() == Type::object; }

    // The alternative T when this value holds it, else null.
    template <class T>
    const T* get_if() const noexcept {
        return std::get_if<T>(&v_);
    }

    // A member of an object; null when this is not an object or has no such member.
    const Value* find(std::string_view key) const noexcept;

    // Compact text (no white space), members in key order: the canonical form of a value.
    // Recurses once per level of nesting.
    std::string dump() const;

private:
    template <class I>
    static Storage from_integer(I v) noexcept {
        if constexpr (std::is_signed_v<I>) {
            if (v < 0) return Storage(static_cast<std::int64_t>(v));
        }
        return Storage(static_cast<std::uint64_t>(v));
    }

    Storage v_;
};

inline std::size_t Object::size() const noexcept { return members_.size(); }
inline bool Object::empty() const noexcept { return members_.empty(); }
inline std::vector<Object::Member>::const_iterator Object::begin() const noexcept { return members_.begin(); }
inline std::vector<Object::Member>::const_iterator Object::end() const noexcept { return members_.end(); }

enum class DuplicateKeys { last_wins, refuse };

struct Options {
    std::size_t max_depth = kMaxDepth;  // values above kMaxDepth count as kMaxDepth
    DuplicateKeys duplicate_keys = DuplicateKeys::last_wins;
    std::size_t max_bytes = SIZE_MAX;  // a longer text is refused before anything is read
};

struct ParseError {
    enum class Kind { syntax, too_deep, duplicate_key, too_large, wrong_type };
    Kind kind;
    std::string message;

    // The message without its "invalid JSON: " lead, for callers that word their own.
    std::string_view description() const noexcept;
};

tl::expected<Value, ParseError> parse(std::string_view text, const Options& options = {});

// `text` as a JSON string literal, for writers; bytes that are not UTF-8 become U+FFFD.
std::string quote(std::string_view text);

}  // namespace kestova::json
