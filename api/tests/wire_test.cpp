/*
 * Pins the codec's byte format with literal arrays, so a change in layout fails here even when
 * encode and decode still agree with each other. The tests go from single values to pairs and
 * tuples, then malformed input, then records declared through KV_FIELDS. Encoding runs through
 * encode or an explicit Writer. Decoding either yields a value or throws DecodeError. Records and
 * their borrowing twins are compared both at compile time and by the bytes they write.
 */
#include "kestova/api/wire.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestova::api {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(WireGolden, EdgeCasesEncodeAndDecodeByteForByte) {
    using OptText = std::optional<std::string>;
    EXPECT_EQ(encode(std::string()), (Bytes{0, 0, 0, 0}));
    // An absent optional is a lone 0 byte and a present one is 1 followed by its value, so absent
    // and empty text stay distinct.
    EXPECT_EQ(encode(OptText()), (Bytes{0}));
    EXPECT_EQ(encode(OptText("")), (Bytes{1, 0, 0, 0, 0}));
    // The length counts UTF-8 bytes, not characters: one letter here gives 2.
    EXPECT_EQ(encode(std::string("é")), (Bytes{2, 0, 0, 0, 0xC3, 0xA9}));
    EXPECT_EQ(encode(std::vector<std::string>()), (Bytes{0, 0, 0, 0}));
    // A 4-byte little-endian count comes first, then 8 bytes per element in two's complement, low
    // byte first.
    EXPECT_EQ(encode(std::vector<int64_t>{-2}), (Bytes{1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(encode(std::vector<uint32_t>{1, 2}), (Bytes{2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}));
    EXPECT_EQ(encode(true), (Bytes{1}));
    EXPECT_EQ(encode(int32_t{-1661170996}), (Bytes{0xCC, 0x8A, 0xFC, 0x9C}));
    EXPECT_EQ(encode(1.5), (Bytes{0, 0, 0, 0, 0, 0, 0xF8, 0x3F}));
    EXPECT_EQ(encode(Unit{}), Bytes{});
    // A sink travels as decimal text, so port 42 is a length of 2 and two digits rather than an
    // 8-byte integer.
    EXPECT_EQ(encode(StreamSink{42}), (Bytes{2, 0, 0, 0, '4', '2'}));

    EXPECT_EQ(decode<OptText>(Bytes{1, 0, 0, 0, 0}), OptText(""));
    EXPECT_EQ(decode<std::vector<int64_t>>(encode(std::vector<int64_t>{-2, 7})), (std::vector<int64_t>{-2, 7}));
    EXPECT_EQ(decode<StreamSink>(encode(StreamSink{-9})).port, -9);
    // Any non-zero byte reads as true.
    EXPECT_TRUE(decode<bool>(Bytes{7}));
}

TEST(WireGolden, PairsAndTuplesAreTheirPartsInOrder) {
    using Entry = std::pair<std::string, std::optional<std::string>>;
    // No count or padding surrounds the parts: five bytes of text, then the absent flag.
    EXPECT_EQ(encode(Entry{"k", std::nullopt}), (Bytes{1, 0, 0, 0, 'k', 0}));
    using Row = std::tuple<std::string, std::string, std::optional<uint64_t>>;
    Row row{"a", "b", 5};
    EXPECT_EQ(decode<Row>(encode(row)), row);
}

TEST(WireReader, MalformedInputIsRefused) {
    struct Case {
        const char* label;
        Bytes bytes;
        // A plain function pointer lets one table mix target types; the lambdas below convert to
        // it because they capture nothing.
        bool (*decodes)(const Bytes&);
    };
    // The comma drops the decoded value and returns true merely to fit the signature; the test
    // looks for the throw.
    auto text = [](const Bytes& b) { return (void)decode<std::string>(b), true; };
    auto texts = [](const Bytes& b) { return (void)decode<std::vector<std::string>>(b), true; };
    auto ids = [](const Bytes& b) { return (void)decode<std::vector<int64_t>>(b), true; };
    auto u64 = [](const Bytes& b) { return (void)decode<uint64_t>(b), true; };
    auto sink = [](const Bytes& b) { return (void)decode<StreamSink>(b), true; };
    // Each row breaks one rule. The huge count claims 2147483647 texts with four bytes left, the
    // packed count needs 16 bytes and has 8, and nineteen nines exceed the int64_t maximum.
    const Case cases[] = {
        {"short number", {1, 2, 3}, u64},
        {"bytes left over", {1, 2, 3, 4, 5, 6, 7, 8, 9}, u64},
        {"negative length", {0xFF, 0xFF, 0xFF, 0xFF}, text},
        {"text longer than the buffer", {5, 0, 0, 0, 'a'}, text},
        {"huge list count", {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}, texts},
        {"packed count past the end", {2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, ids},
        {"overlong encoding", {2, 0, 0, 0, 0xC0, 0x80}, text},
        {"surrogate", {3, 0, 0, 0, 0xED, 0xA0, 0x80}, text},
        {"above U+10FFFF", {4, 0, 0, 0, 0xF4, 0x90, 0x80, 0x80}, text},
        {"truncated sequence", {2, 0, 0, 0, 0xE2, 0x82}, text},
        {"stray continuation", {1, 0, 0, 0, 0x80}, text},
        {"sink not a number", {2, 0, 0, 0, '1', 'x'}, sink},
        {"empty sink", {0, 0, 0, 0}, sink},
        {"sink out of range", {19, 0, 0, 0, '9', '9', '9', '9', '9', '9', '9', '9', '9', '9', '9', '9', '9', '9',
                               '9', '9', '9', '9', '9'}, sink},
    };
    for (const auto& c : cases) EXPECT_THROW(c.decodes(c.bytes), DecodeError) << c.label;

    // Valid multi-byte texts pass the same checks.
    EXPECT_EQ(decode<std::string>(encode(std::string("Café 𝄞 ж"))), "Café 𝄞 ж");
}

KV_ENUM(Shade, light, dark)

struct Pair {
    std::optional<std::string> label;
    Shade shade{};
    KV_FIELDS(Pair, label, shade);
};

TEST(WireRecord, FieldsInDeclarationOrderAndEnumIndexChecked) {
    EXPECT_EQ(encode(Pair{std::string("x"), Shade::dark}), (Bytes{1, 1, 0, 0, 0, 'x', 1, 0, 0, 0}));
    EXPECT_EQ(enum_name(Shade::dark), "dark");
    // Label absent, then index 2, one past dark, which is 1.
    EXPECT_THROW(decode<Pair>(Bytes{0, 2, 0, 0, 0}), DecodeError);
    EXPECT_EQ(field_names<Pair>()[1], "shade");
}

// Twins that borrow their texts write the record's bytes; order, names and types must match.
struct PairView {
    std::optional<std::string_view> label;
    Shade shade{};
    KV_FIELDS(PairView, label, shade);
};
struct Swapped {
    Shade shade{};
    std::optional<std::string_view> label;
    KV_FIELDS(Swapped, shade, label);
};
// Its bytes would match Pair's, yet the differing field name alone must disqualify it.
struct Renamed {
    std::optional<std::string_view> name;
    Shade shade{};
    KV_FIELDS(Renamed, name, shade);
};
struct Required {
    std::string_view label;  // a plain text where the record's is optional
    Shade shade{};
    KV_FIELDS(Required, label, shade);
};
static_assert(WireTwinOf<PairView, Pair>);
static_assert(!WireTwinOf<Swapped, Pair>);
static_assert(!WireTwinOf<Renamed, Pair>);
static_assert(!WireTwinOf<Required, Pair>);

TEST(WireRecord, ATwinWritesTheRecordsBytes) {
    // Covers a present, an absent and a present but empty label.
    for (const PairView& v : {PairView{"x", Shade::dark}, PairView{std::nullopt, Shade{}}, PairView{"", Shade::dark}}) {
        Writer one;
        write(one, v);
        EXPECT_EQ(one.bytes(), encode(Pair{v.label ? std::optional<std::string>(*v.label) : std::nullopt, v.shade}));
    }
}

TEST(WireWriter, GrowsThroughItsAllocator) {
    struct Counter {
        int grows = 0;
    } counter;
    WireAllocator alloc = heap_allocator();
    auto heap_grow = alloc.grow;
    alloc.context = &counter;
    // Static, so the lambda can use it without a capture and still convert to a function pointer.
    static decltype(heap_grow) base;
    base = heap_grow;
    alloc.grow = [](void* ctx, uint8_t* old, std::size_t oc, std::size_t used, std::size_t nc) {
        ++static_cast<Counter*>(ctx)->grows;
        // The context slot now holds the counter, so the heap's own function gets nullptr instead.
        return base(nullptr, old, oc, used, nc);
    };
    Writer w(4, alloc);
    for (int i = 0; i < 100; ++i) w.put_text("abcdefgh");
    // 100 texts of 4 length bytes plus 8 characters.
    EXPECT_EQ(w.size(), 1200u);
    // Doubling from 4 passes 1200 at the ninth step, 2048; growing once per text would take about
    // 100.
    EXPECT_LT(counter.grows, 10);  // geometric growth
}

}  // namespace
}  // namespace kestova::api
