/*
 * Turns a JsonOut tree into compact JSON text and reads typed values back out of parsed JSON.
 * dumpTo() walks the tree recursively, with each level appending to one shared string, and dump()
 * starts that walk on an empty one. The readers take a pointer that may be null, so a lookup that
 * found nothing can be passed straight in, and they answer a wrong type with an empty result.
 */
#include "kestova/dj/dj_json.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace kestova::dj {

void JsonOut::dumpTo(std::string& out) const {
    struct Visitor {
        std::string& out;
        void operator()(std::nullptr_t) const { out += "null"; }
        void operator()(bool b) const { out += b ? "true" : "false"; }
        void operator()(std::int64_t i) const { out += std::to_string(i); }
        void operator()(double d) const {
            // JSON has no notation for NaN or infinity, so these become null, which jsonNumber()
            // then reads as absent.
            if (!std::isfinite(d)) {
                out += "null";
                return;
            }
            char buffer[32];
            // The shortest text that reads back as the same double.
            const auto r = std::to_chars(buffer, buffer + sizeof buffer, d);
            out.append(buffer, r.ptr);
        }
        void operator()(const std::string& s) const { out += json::quote(s); }
        void operator()(const List& list) const {
            out += '[';
            for (std::size_t i = 0; i < list.size(); ++i) {
                if (i) out += ',';
                list[i].dumpTo(out);
            }
            out += ']';
        }
        void operator()(const Members& members) const {
            out += '{';
            for (std::size_t i = 0; i < members.size(); ++i) {
                if (i) out += ',';
                out += json::quote(members[i].first);
                out += ':';
                members[i].second.dumpTo(out);
            }
            out += '}';
        }
    };
    std::visit(Visitor{out}, v_);
}

std::string JsonOut::dump() const {
    std::string out;
    dumpTo(out);
    return out;
}

std::optional<double> jsonNumber(const json::Value* v) {
    if (!v) return std::nullopt;
    if (const auto* d = v->get_if<double>()) return *d;
    if (const auto* i = v->get_if<std::int64_t>()) return static_cast<double>(*i);
    if (const auto* u = v->get_if<std::uint64_t>()) return static_cast<double>(*u);
    return std::nullopt;
}

// A value held as a double is refused, not rounded, and so is an unsigned one above
// 9223372036854775807, which has no int64 counterpart.
std::optional<std::int64_t> jsonInteger(const json::Value* v) {
    if (!v) return std::nullopt;
    if (const auto* i = v->get_if<std::int64_t>()) return *i;
    if (const auto* u = v->get_if<std::uint64_t>()) {
        if (*u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(*u);
    }
    return std::nullopt;
}

// The pointer refers into v and lives no longer than it.
const std::string* jsonText(const json::Value* v) { return v ? v->get_if<std::string>() : nullptr; }

std::optional<json::Value> parseJson(std::string_view text) {
    auto parsed = json::parse(text);
    if (!parsed) return std::nullopt;
    return std::move(*parsed);
}

}  // namespace kestova::dj
