// The mixer's stored JSON: an ordered value for writing (the stored forms fix their member order,
// which the shared reader's value does not keep) and the readers' small accessors over the
// project's strict reader, which keeps integers apart from other numbers.
//
// Pure values; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kestova/json/json.hpp"

namespace kestova::dj {

class JsonOut {
public:
    using Members = std::vector<std::pair<std::string, JsonOut>>;
    using List = std::vector<JsonOut>;

    JsonOut() = default;  // null
    JsonOut(std::nullptr_t) {}
    JsonOut(bool v) : v_(v) {}
    JsonOut(int v) : v_(static_cast<std::int64_t>(v)) {}
    JsonOut(std::int64_t v) : v_(v) {}
    JsonOut(double v) : v_(v) {}  // not finite: null
    JsonOut(std::optional<double> v) {
        if (v) v_ = *v;
    }
    JsonOut(std::string v) : v_(std::move(v)) {}
    JsonOut(const char* v) : v_(std::string(v)) {}
    JsonOut(List v) : v_(std::move(v)) {}

    static JsonOut object(Members members) {
        JsonOut o;
        o.v_ = std::move(members);
        return o;
    }

    bool isObject() const noexcept { return std::holds_alternative<Members>(v_); }
    // Compact text; members in their given order; a number that is not finite as null.
    std::string dump() const;
    void dumpTo(std::string& out) const;

private:
    std::variant<std::nullptr_t, bool, std::int64_t, double, std::string, List, Members> v_{nullptr};
};

// Any JSON number as a double (integers included); none for every other value and for null.
std::optional<double> jsonNumber(const json::Value* v);
// A JSON integer within int64; none for fractions, other values and null.
std::optional<std::int64_t> jsonInteger(const json::Value* v);
// A JSON string; none otherwise.
const std::string* jsonText(const json::Value* v);

// `text` read by the strict reader (nesting bounded); none when it is not JSON.
std::optional<json::Value> parseJson(std::string_view text);

}  // namespace kestova::dj
