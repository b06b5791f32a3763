// The JSON reader on nlohmann-json's SAX interface. nlohmann-json stays inside this file.
#include "kestova/json/json.hpp"

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

namespace kestova::json {

static_assert(std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(Type::object), Value::Storage>, Object>);
static_assert(std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(Type::floating), Value::Storage>, double>);

namespace {

bool key_less(const Object::Member& a, const Object::Member& b) { return a.first < b.first; }

// Sorted by key; among equal keys the later member comes last (stable sort).
void sort_members(std::vector<Object::Member>& members) { std::stable_sort(members.begin(), members.end(), key_less); }

// The first key that occurs twice in sorted members, or null.
const std::string* repeated_key(const std::vector<Object::Member>& sorted) {
    auto it = std::adjacent_find(sorted.begin(), sorted.end(),
                                 [](const Object::Member& a, const Object::Member& b) { return a.first == b.first; });
    return it == sorted.end() ? nullptr : &it->first;
}

// Keeps the last member of each run of equal keys.
void keep_last_of_each_key(std::vector<Object::Member>& sorted) {
    if (!repeated_key(sorted)) return;
    std::vector<Object::Member> kept;
    kept.reserve(sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (i + 1 < sorted.size() && sorted[i + 1].first == sorted[i].first) continue;
        kept.push_back(std::move(sorted[i]));
    }
    sorted = std::move(kept);
}

// Builds a Value from the parser's events. Containers under construction stand on an explicit
// stack, so neither building nor refusing recurses.
class Builder final : public nlohmann::json_sax<nlohmann::json> {
public:
    Builder(std::size_t max_depth, DuplicateKeys duplicates) : max_depth_(max_depth), duplicates_(duplicates) {}

    bool null() override { return put(Value()); }
    bool boolean(bool v) override { return put(Value(v)); }
    bool number_integer(number_integer_t v) override { return put(Value(static_cast<std::int64_t>(v))); }
    bool number_unsigned(number_unsigned_t v) override { return put(Value(static_cast<std::uint64_t>(v))); }
    bool number_float(number_float_t v, const string_t&) override { return put(Value(static_cast<double>(v))); }
    bool string(string_t& v) override { return put(Value(std::move(v))); }
    bool binary(binary_t&) override { return put(Value()); }  // never produced from JSON text

    bool start_object(std::size_t) override { return open(false); }
    bool key(string_t& v) override {
        open_.back().key = std::move(v);
        return true;
    }
    bool end_object() override {
        std::vector<Object::Member> members = std::move(open_.back().members);
        open_.pop_back();
        if (duplicates_ == DuplicateKeys::refuse) {
            sort_members(members);
            if (const std::string* key = repeated_key(members)) {
                error_ = ParseError{ParseError::Kind::duplicate_key, "invalid JSON: duplicate key " + quote(*key)};
                return false;
            }
        }
        return put(Value(Object(std::move(members))));
    }
    bool start_array(std::size_t) override { return open(true); }
    bool end_array() override {
        Array items = std::move(open_.back().items);
        open_.pop_back();
        return put(Value(std::move(items)));
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        // nlohmann prefixes its messages with "[json.exception.<kind>.<id>] ".
        std::string message = e.what();
        if (auto close = message.find("] "); message.starts_with("[json.") && close != std::string::npos)
            message.erase(0, close + 2);
        error_ = ParseError{ParseError::Kind::syntax, "invalid JSON: " + message};
        return false;
    }

    tl::expected<Value, ParseError> result(bool accepted) {
        if (error_) return tl::unexpected(std::move(*error_));
        if (!accepted) return tl::unexpected(ParseError{ParseError::Kind::syntax, "invalid JSON"});
        return std::move(root_);
    }

private:
    struct Open {
        bool array;
        Array items;                          // when an array
        std::vector<Object::Member> members;  // when an object
        std::string key;                      // the key of the member whose value comes next
    };

    bool open(bool array) {
        if (open_.size() >= max_depth_) {
            error_ = ParseError{ParseError::Kind::too_deep,
                                "invalid JSON: nested deeper than " + std::to_string(max_depth_) + " levels"};
            return false;
        }
        open_.push_back(Open{array, {}, {}, {}});
        return true;
    }

    bool put(Value v) {
        if (open_.empty()) {
            root_ = std::move(v);
        } else if (Open& top = open_.back(); top.array) {
            top.items.push_back(std::move(v));
        } else {
            top.members.emplace_back(std::move(top.key), std::move(v));
        }
        return true;
    }

    std::size_t max_depth_;
    DuplicateKeys duplicates_;
    std::vector<Open> open_;
    Value root_;
    std::optional<ParseError> error_;
};

void dump_to(const Value& v, std::string& out) {
    switch (v.type()) {
    case Type::null:
        out += "null";
        return;
    case Type::boolean:
        out += *v.get_if<bool>() ? "true" : "false";
        return;
    case Type::integer:
        out += std::to_string(*v.get_if<std::int64_t>());
        return;
    case Type::unsigned_integer:
        out += std::to_string(*v.get_if<std::uint64_t>());
        return;
    case Type::floating:
        // nlohmann's own number form, which the stored canonical texts were written in.
        out += nlohmann::json(*v.get_if<double>()).dump();
        return;
    case Type::string:
        out += quote(*v.get_if<std::string>());
        return;
    case Type::array: {
        out += '[';
        bool first = true;
        for (const Value& item : *v.get_if<Array>()) {
            if (!first) out += ',';
            first = false;
            dump_to(item, out);
        }
        out += ']';
        return;
    }
    case Type::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, value] : *v.get_if<Object>()) {
            if (!first) out += ',';
            first = false;
            out += quote(key);
            out += ':';
            dump_to(value, out);
        }
        out += '}';
        return;
    }
    }
}

}  // namespace

Object::Object(std::vector<Member> members) : members_(std::move(members)) {
    sort_members(members_);
    keep_last_of_each_key(members_);
}

const Value* Object::find(std::string_view key) const noexcept {
    auto it = std::lower_bound(members_.begin(), members_.end(), key,
                               [](const Member& m, std::string_view k) { return std::string_view(m.first) < k; });
    if (it == members_.end() || it->first != key) return nullptr;
    return &it->second;
}

const Value* Value::find(std::string_view key) const noexcept {
    const Object* object = get_if<Object>();
    return object ? object->find(key) : nullptr;
}

std::string Value::dump() const {
    std::string out;
    dump_to(*this, out);
    return out;
}

tl::expected<Value, ParseError> parse(std::string_view text, const Options& options) {
    Builder builder(std::min(options.max_depth, kMaxDepth), options.duplicate_keys);
    const bool accepted = nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
    return builder.result(accepted);
}

std::string quote(std::string_view text) {
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace kestova::json
