// The byte encoding of everything that crosses between the UI and the core.
//
// Little-endian, no header, no alignment, no gaps:
//   bool 1 byte · s32/u32 4 bytes · s64/u64/f64 8 bytes · text = s32 byte count + UTF-8
//   list = s32 count + items (lists of s64/u32 packed) · optional = presence byte + value
//   record = its fields in declaration order · enumeration = s32 member index · unit = nothing
//
// Writer appends into a growable buffer whose memory comes from a pluggable allocator, so the UI
// can encode straight into a core-owned argument buffer. Reader is a bounded cursor: every read
// checks the bytes that remain, and a list count is checked against what the remaining bytes
// could possibly hold before anything is allocated, so a corrupt count cannot exhaust memory.
// A malformed buffer raises DecodeError; the core turns it into a fatal error, the UI into a
// failed call.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "kestova/api/utf8.hpp"

static_assert(std::endian::native == std::endian::little, "the wire codec assumes a little-endian host");

namespace kestova::api {

// The empty reply value.
struct Unit {
    friend bool operator==(const Unit&, const Unit&) = default;
};

// A stream sink: the UI port that receives a stream's events. On the wire it is a text holding
// the port's decimal number.
struct StreamSink {
    int64_t port = 0;
    friend bool operator==(const StreamSink&, const StreamSink&) = default;
};

// A function of the UI handed to the core: the 8-byte handle the UI made for it.
struct UiFunction {
    uint64_t handle = 0;
    friend bool operator==(const UiFunction&, const UiFunction&) = default;
};

template <class... T>
struct TypeList {
    static constexpr std::size_t size = sizeof...(T);
};

class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------------------------------------
// Writer

// Where a Writer's bytes live. grow() answers a block of at least new_capacity bytes holding the
// first `used` bytes of the old block (old may be null); it never answers null.
struct WireAllocator {
    uint8_t* (*grow)(void* context, uint8_t* old, std::size_t old_capacity, std::size_t used,
                     std::size_t new_capacity) = nullptr;
    void (*release)(void* context, uint8_t* block, std::size_t capacity) = nullptr;
    void* context = nullptr;
};

// malloc/realloc/free; the core's posted messages and replies use it.
inline WireAllocator heap_allocator() noexcept {
    WireAllocator a;
    a.grow = [](void*, uint8_t* old, std::size_t, std::size_t, std::size_t new_capacity) -> uint8_t* {
        void* block = std::realloc(old, new_capacity);
        if (!block) throw std::bad_alloc();
        return static_cast<uint8_t*>(block);
    };
    a.release = [](void*, uint8_t* block, std::size_t) { std::free(block); };
    return a;
}

// The bytes a Writer hands over: `capacity` is the size the block was allocated with.
struct WireBuffer {
    uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
};

class Writer {
public:
    explicit Writer(std::size_t initial_capacity = 64, WireAllocator allocator = heap_allocator())
        : alloc_(allocator) {
        if (initial_capacity > 0) reserve(initial_capacity);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    Writer(Writer&& other) noexcept
        : alloc_(other.alloc_), data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)), capacity_(std::exchange(other.capacity_, 0)) {}
    ~Writer() {
        if (data_) alloc_.release(alloc_.context, data_, capacity_);
    }

    void put_bytes(const void* bytes, std::size_t count) {
        if (count == 0) return;
        if (capacity_ - size_ < count) reserve(grown_capacity(count));
        std::memcpy(data_ + size_, bytes, count);
        size_ += count;
    }
    void put_u8(uint8_t v) {
        if (size_ == capacity_) reserve(grown_capacity(1));
        data_[size_++] = v;
    }
    void put_bool(bool v) { put_u8(v ? 1 : 0); }
    template <class N>
        requires std::is_arithmetic_v<N>
    void put_number(N v) {
        put_bytes(&v, sizeof v);
    }
    void put_count(std::size_t n) {
        if (n > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
            throw std::length_error("wire: count does not fit in 32 bits");
        put_number(static_cast<int32_t>(n));
    }
    void put_text(std::string_view s) {
        put_count(s.size());
        put_bytes(s.data(), s.size());
    }

    const uint8_t* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    std::vector<uint8_t> bytes() const { return {data_, data_ + size_}; }

    // Hands the block over; the Writer is empty afterwards.
    WireBuffer release() noexcept {
        WireBuffer out{data_, size_, capacity_};
        data_ = nullptr;
        size_ = capacity_ = 0;
        return out;
    }

    void reserve(std::size_t capacity) {
        if (capacity <= capacity_) return;
        data_ = alloc_.grow(alloc_.context, data_, capacity_, size_, capacity);
        capacity_ = capacity;
    }

private:
    std::size_t grown_capacity(std::size_t extra) const {
        std::size_t want = size_ + extra;
        std::size_t doubled = capacity_ < 32 ? 64 : capacity_ * 2;
        return want > doubled ? want : doubled;
    }

    WireAllocator alloc_;
    uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Reader

class Reader {
public:
    Reader(const uint8_t* data, std::size_t size) noexcept : data_(data), size_(size) {}
    explicit Reader(const std::vector<uint8_t>& bytes) noexcept : Reader(bytes.data(), bytes.size()) {}

    std::size_t remaining() const noexcept { return size_ - pos_; }
    std::size_t position() const noexcept { return pos_; }

    const uint8_t* take(std::size_t count) {
        if (count > remaining()) [[unlikely]]
            short_buffer(count);
        const uint8_t* at = data_ + pos_;
        pos_ += count;
        return at;
    }
    uint8_t get_u8() { return *take(1); }
    bool get_bool() { return get_u8() != 0; }
    template <class N>
        requires std::is_arithmetic_v<N>
    N get_number() {
        N v;
        std::memcpy(&v, take(sizeof v), sizeof v);
        return v;
    }
    // A count or length, checked against what `min_item_size`-byte items the rest could hold.
    std::size_t get_count(std::size_t min_item_size) {
        int32_t n = get_number<int32_t>();
        if (n < 0 || (min_item_size > 0 && static_cast<std::size_t>(n) > remaining() / min_item_size)) [[unlikely]]
            bad_count(n);
        return static_cast<std::size_t>(n);
    }
    // A text's bytes, checked as UTF-8; the view points into the buffer.
    std::string_view get_text_view() {
        std::size_t n = get_count(1);
        const char* at = reinterpret_cast<const char*>(take(n));
        std::string_view view(at, n);
        if (!is_valid_utf8(view)) [[unlikely]]
            throw DecodeError("wire: text is not valid UTF-8");
        return view;
    }
    std::string get_text() { return std::string(get_text_view()); }

    // The cursor must stand exactly at the end.
    void expect_end() const {
        if (pos_ != size_)
            throw DecodeError("wire: " + std::to_string(size_ - pos_) + " bytes left over after " +
                              std::to_string(pos_) + " bytes");
    }

private:
    [[noreturn, gnu::cold, gnu::noinline]] void short_buffer(std::size_t count) const {
        throw DecodeError("wire: buffer ends after " + std::to_string(size_) + " bytes, " + std::to_string(count) +
                          " more needed at offset " + std::to_string(pos_));
    }
    [[noreturn, gnu::cold, gnu::noinline]] void bad_count(int32_t n) const {
        if (n < 0) throw DecodeError("wire: negative count " + std::to_string(n));
        throw DecodeError("wire: count " + std::to_string(n) + " exceeds the " + std::to_string(remaining()) +
                          " bytes that remain");
    }

    const uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Records and enumerations

// Inside a record: KV_FIELDS(Name, field, field, ...) lists the fields in wire order.
// The record codec checks at compile time that the list names every member.
#define KV_FIELDS(Name, ...)                                                       \
    auto kv_fields() noexcept { return std::tie(__VA_ARGS__); }                    \
    auto kv_fields() const noexcept { return std::tie(__VA_ARGS__); }              \
    static constexpr std::string_view kv_name = #Name;                             \
    static constexpr std::string_view kv_field_names = #__VA_ARGS__;              \
    friend bool operator==(const Name&, const Name&) = default

template <class T>
concept WireRecord = requires(const T& t) {
    t.kv_fields();
    T::kv_name;
};

namespace detail {

constexpr std::size_t count_names(std::string_view list) {
    std::size_t n = list.empty() ? 0 : 1;
    for (char c : list)
        if (c == ',') ++n;
    return n;
}

constexpr std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\n')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

template <std::size_t N>
constexpr std::array<std::string_view, N> split_names(std::string_view list) {
    std::array<std::string_view, N> out{};
    std::size_t i = 0;
    while (i < N) {
        std::size_t comma = list.find(',');
        out[i++] = trim(list.substr(0, comma));
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return out;
}

// Counts an aggregate's members: the largest N for which T{any × N} is well-formed.
struct AnyField {
    template <class U>
    operator U() const;
};

template <class T, std::size_t... I>
constexpr bool brace_constructible(std::index_sequence<I...>) {
    return requires { T{(static_cast<void>(I), AnyField{})...}; };
}

template <class T, std::size_t N = 0>
constexpr std::size_t aggregate_member_count() {
    if constexpr (N > 64) {
        return N;
    } else if constexpr (brace_constructible<T>(std::make_index_sequence<N + 1>{})) {
        return aggregate_member_count<T, N + 1>();
    } else {
        return N;
    }
}

}  // namespace detail

template <WireRecord T>
inline constexpr std::size_t field_count = std::tuple_size_v<decltype(std::declval<const T&>().kv_fields())>;

template <WireRecord T>
constexpr std::array<std::string_view, field_count<T>> field_names() {
    return detail::split_names<field_count<T>>(T::kv_field_names);
}

// KV_ENUM(Name, member, member, ...): an enumeration that travels as its s32 member index.
#define KV_ENUM(Name, ...)                                                                    \
    enum class Name : int32_t { __VA_ARGS__ };                                                \
    constexpr std::string_view kv_enum_members(Name) noexcept { return #__VA_ARGS__; }        \
    constexpr std::string_view kv_enum_type_name(Name) noexcept { return #Name; }

template <class E>
concept WireEnum = std::is_enum_v<E> && requires(E e) { kv_enum_members(e); };

template <WireEnum E>
inline constexpr std::size_t enum_size = detail::count_names(kv_enum_members(E{}));

template <WireEnum E>
constexpr std::array<std::string_view, enum_size<E>> enum_names() {
    return detail::split_names<enum_size<E>>(kv_enum_members(E{}));
}

template <WireEnum E>
constexpr std::string_view enum_name(E e) {
    auto i = static_cast<std::size_t>(e);
    return i < enum_size<E> ? enum_names<E>()[i] : std::string_view{};
}

// ---------------------------------------------------------------------------------------------
// Codec: one specialisation per wire type. min_size is the fewest bytes a value can take.

template <class T, class = void>
struct Codec;

template <class T>
void write(Writer& w, const T& value) {
    Codec<T>::write(w, value);
}

template <class T>
T read(Reader& r) {
    return Codec<T>::read(r);
}

// Decodes in place, reusing the value's storage: records and lists are filled without moving
// their members around.
template <class T>
void read_into(Reader& r, T& value) {
    if constexpr (requires { Codec<T>::read_into(r, value); }) {
        Codec<T>::read_into(r, value);
    } else {
        value = Codec<T>::read(r);
    }
}

template <class T>
inline constexpr std::size_t min_wire_size = Codec<T>::min_size;

template <>
struct Codec<bool> {
    static constexpr std::size_t min_size = 1;
    static void write(Writer& w, bool v) { w.put_bool(v); }
    static bool read(Reader& r) { return r.get_bool(); }
};

template <class N>
struct Codec<N, std::enable_if_t<std::is_same_v<N, int32_t> || std::is_same_v<N, uint32_t> ||
                                 std::is_same_v<N, int64_t> || std::is_same_v<N, uint64_t> ||
                                 std::is_same_v<N, double>>> {
    static constexpr std::size_t min_size = sizeof(N);
    static void write(Writer& w, N v) { w.put_number(v); }
    static N read(Reader& r) { return r.get_number<N>(); }
};

template <>
struct Codec<std::string> {
    static constexpr std::size_t min_size = 4;
    static void write(Writer& w, std::string_view v) { w.put_text(v); }
    static std::string read(Reader& r) { return std::string(r.get_text_view()); }
    static void read_into(Reader& r, std::string& v) { v.assign(r.get_text_view()); }
};

// A borrowed text, written as std::string is: for records that write a reply straight from texts
// kept elsewhere (see WireTwinOf below). Never read.
template <>
struct Codec<std::string_view> {
    static constexpr std::size_t min_size = 4;
    static void write(Writer& w, std::string_view v) { w.put_text(v); }
};

template <>
struct Codec<Unit> {
    static constexpr std::size_t min_size = 0;
    static void write(Writer&, const Unit&) {}
    static Unit read(Reader&) { return {}; }
};

template <>
struct Codec<StreamSink> {
    static constexpr std::size_t min_size = 4;
    static void write(Writer& w, const StreamSink& s) { w.put_text(std::to_string(s.port)); }
    // A decimal s64 with an optional leading '-'; anything else is malformed.
    static StreamSink read(Reader& r) {
        std::string text = r.get_text();
        std::string_view digits = text;
        bool negative = !digits.empty() && digits.front() == '-';
        if (negative) digits.remove_prefix(1);
        if (digits.empty() || digits.size() > 19) throw DecodeError("wire: sink is not a decimal number");
        uint64_t magnitude = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') throw DecodeError("wire: sink is not a decimal number");
            magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
        }
        const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
        if (magnitude > limit) throw DecodeError("wire: sink number out of range");
        int64_t port = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
        return {port};
    }
};

template <>
struct Codec<UiFunction> {
    static constexpr std::size_t min_size = 8;
    static void write(Writer& w, const UiFunction& f) { w.put_number(f.handle); }
    static UiFunction read(Reader& r) { return {r.get_number<uint64_t>()}; }
};

template <class T>
struct Codec<std::optional<T>> {
    static constexpr std::size_t min_size = 1;
    static void write(Writer& w, const std::optional<T>& v) {
        w.put_bool(v.has_value());
        if (v) Codec<T>::write(w, *v);
    }
    static std::optional<T> read(Reader& r) {
        std::optional<T> v;
        read_into(r, v);
        return v;
    }
    static void read_into(Reader& r, std::optional<T>& v) {
        if (!r.get_bool()) {
            v.reset();
            return;
        }
        kestova::api::read_into(r, v.emplace());
    }
};

template <class T>
struct Codec<std::vector<T>> {
    static constexpr std::size_t min_size = 4;
    static constexpr bool packed =
        std::is_same_v<T, int64_t> || std::is_same_v<T, uint64_t> || std::is_same_v<T, int32_t> ||
        std::is_same_v<T, uint32_t> || std::is_same_v<T, double>;
    static void write(Writer& w, const std::vector<T>& items) {
        w.put_count(items.size());
        if constexpr (packed) {
            w.put_bytes(items.data(), items.size() * sizeof(T));
        } else {
            for (const T& item : items) Codec<T>::write(w, item);
        }
    }
    static std::vector<T> read(Reader& r) {
        std::vector<T> items;
        read_into(r, items);
        return items;
    }
    static void read_into(Reader& r, std::vector<T>& items) {
        // Every item takes at least one byte, whatever its type claims, so a count can never
        // promise more items than bytes remain.
        constexpr std::size_t item_size = Codec<T>::min_size > 0 ? Codec<T>::min_size : 1;
        std::size_t n = r.get_count(item_size);
        items.clear();
        if constexpr (packed) {
            items.resize(n);
            if (n) std::memcpy(items.data(), r.take(n * sizeof(T)), n * sizeof(T));
        } else {
            items.resize(n);
            for (T& item : items) kestova::api::read_into(r, item);
        }
    }
};

template <class... T>
struct Codec<std::tuple<T...>> {
    static constexpr std::size_t min_size = (std::size_t{0} + ... + Codec<T>::min_size);
    static void write(Writer& w, const std::tuple<T...>& t) {
        std::apply([&](const auto&... v) { (Codec<std::decay_t<decltype(v)>>::write(w, v), ...); }, t);
    }
    static std::tuple<T...> read(Reader& r) {
        // Braced initialisation keeps the reads in field order.
        return std::tuple<T...>{Codec<T>::read(r)...};
    }
};

template <class A, class B>
struct Codec<std::pair<A, B>> {
    static constexpr std::size_t min_size = Codec<A>::min_size + Codec<B>::min_size;
    static void write(Writer& w, const std::pair<A, B>& p) {
        Codec<A>::write(w, p.first);
        Codec<B>::write(w, p.second);
    }
    static std::pair<A, B> read(Reader& r) {
        A a = Codec<A>::read(r);
        B b = Codec<B>::read(r);
        return {std::move(a), std::move(b)};
    }
};

template <class E>
struct Codec<E, std::enable_if_t<WireEnum<E>>> {
    static constexpr std::size_t min_size = 4;
    static void write(Writer& w, E e) { w.put_number(static_cast<int32_t>(e)); }
    static E read(Reader& r) {
        int32_t i = r.get_number<int32_t>();
        if (i < 0 || static_cast<std::size_t>(i) >= enum_size<E>)
            throw DecodeError("wire: " + std::string(kv_enum_type_name(E{})) + " index " +
                              std::to_string(i) + " out of range");
        return static_cast<E>(i);
    }
};

template <class T>
struct Codec<T, std::enable_if_t<WireRecord<T>>> {
    static_assert(detail::aggregate_member_count<T>() == field_count<T>,
                  "KV_FIELDS must list every member of the record, in declaration order");

    using Fields = std::remove_cvref_t<decltype(std::declval<T&>().kv_fields())>;
    template <class Tie>
    struct MinSize;
    template <class... F>
    struct MinSize<std::tuple<F&...>> {
        static constexpr std::size_t value = (std::size_t{0} + ... + Codec<std::remove_cv_t<F>>::min_size);
    };
    static constexpr std::size_t min_size = MinSize<Fields>::value;

    static void write(Writer& w, const T& v) {
        std::apply([&](const auto&... f) { (Codec<std::decay_t<decltype(f)>>::write(w, f), ...); },
                   v.kv_fields());
    }
    static T read(Reader& r) {
        T v{};
        read_into(r, v);
        return v;
    }
    static void read_into(Reader& r, T& v) {
        // A fold over the comma operator runs left to right: fields are read in wire order.
        std::apply([&](auto&... f) { (kestova::api::read_into(r, f), ...); }, v.kv_fields());
    }
};

// A record that writes the bytes of another: the same field names in the same order, each field
// written alike (the same type, or a borrowed text for a text, or an optional of such). A twin
// borrows what the record owns, so that a large reply (the album groups of a big library) is
// written straight from the texts kept elsewhere, without first copying each into a record that
// is thrown away once written. Read back, the bytes give the record.
namespace detail {
template <class A, class B>
inline constexpr bool writes_alike = std::is_same_v<A, B>;
template <>
inline constexpr bool writes_alike<std::string, std::string_view> = true;
template <class A, class B>
inline constexpr bool writes_alike<std::optional<A>, std::optional<B>> = writes_alike<A, B>;

template <class T, class Twin, std::size_t... I>
constexpr bool fields_write_alike(std::index_sequence<I...>) {
    using TF = decltype(std::declval<const T&>().kv_fields());
    using WF = decltype(std::declval<const Twin&>().kv_fields());
    return (writes_alike<std::remove_cvref_t<std::tuple_element_t<I, TF>>,
                         std::remove_cvref_t<std::tuple_element_t<I, WF>>> && ...);
}
}  // namespace detail

template <class Twin, class T>
concept WireTwinOf = WireRecord<T> && WireRecord<Twin> && field_count<T> == field_count<Twin> &&
                     (field_names<T>() == field_names<Twin>()) &&
                     detail::fields_write_alike<T, Twin>(std::make_index_sequence<field_count<T>>{});

// Whole-value helpers.
template <class T>
std::vector<uint8_t> encode(const T& value) {
    Writer w;
    write(w, value);
    return w.bytes();
}

template <class T>
T decode(const uint8_t* data, std::size_t size) {
    Reader r(data, size);
    T v = read<T>(r);
    r.expect_end();
    return v;
}

template <class T>
T decode(const std::vector<uint8_t>& bytes) {
    return decode<T>(bytes.data(), bytes.size());
}

}  // namespace kestova::api
