// The JSON reader on nlohmann-json's SAX interface. nlohmann-json stays inside this file.
#include "kestova/json/json.hpp"
#include "kestova/json/records.hpp"

#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

namespace kestova::json {

// The enumerators of Type double as indexes into Value::Storage. Reordering one without the other
// would give values the wrong type, and these two checks stop the build when object or floating no
// longer lines up.
static_assert(std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(Type::object), Value::Storage>, Object>);
static_assert(std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(Type::floating), Value::Storage>, double>);

namespace {

bool key_less(const Object::Member& a, const Object::Member& b) { return a.first < b.first; }

// Sorted by key; among equal keys the later member comes last (stable sort).
void sort_members(std::vector<Object::Member>& members) { std::stable_sort(members.begin(), members.end(), key_less); }

// The first key that occurs twice in sorted members, or null.
const std::string* repeated_key(const std::vector<Object::Member>& sorted) {
    // Comparing neighbours is enough only because sorting has put equal keys side by side. The
    // pointer returned leads into the vector and ends with the next change to it.
    auto it = std::adjacent_find(sorted.begin(), sorted.end(),
                                 [](const Object::Member& a, const Object::Member& b) { return a.first == b.first; });
    return it == sorted.end() ? nullptr : &it->first;
}

// Keeps the last member of each run of equal keys.
void keep_last_of_each_key(std::vector<Object::Member>& sorted) {
    // The usual case has no repeats and leaves the vector as it is, without a second allocation.
    if (!repeated_key(sorted)) return;
    std::vector<Object::Member> kept;
    kept.reserve(sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        // Skips a member whose successor has the same key: a:1, a:2, b:3 keeps a:2 and b:3. The
        // test looks only at this member and the next, neither of which has been moved from yet.
        if (i + 1 < sorted.size() && sorted[i + 1].first == sorted[i].first) continue;
        kept.push_back(std::move(sorted[i]));
    }
    sorted = std::move(kept);
}

// ParseError::description() strips exactly this prefix, so messages built here must start with it
// for the short form to work.
constexpr std::string_view kLead = "invalid JSON: ";

// The events of one JSON text, as the readers below take them. A handler that returns false
// has set `error`; `positioned` asks for the place of the fault to be added to its message.
class Events {
public:
    virtual ~Events() = default;
    virtual bool null() = 0;
    virtual bool boolean(bool v) = 0;
    virtual bool integer(std::int64_t v) = 0;
    virtual bool unsigned_integer(std::uint64_t v) = 0;
    virtual bool floating(double v) = 0;
    virtual bool string(std::string& v) = 0;
    virtual bool start_container(bool array) = 0;
    virtual bool key(std::string& v) = 0;
    virtual bool end_container(bool array) = 0;

    std::optional<ParseError> error;
    bool positioned = false;
};

// Builds a Value from the events. Containers under construction stand on an explicit stack, so
// neither building nor refusing recurses.
class Builder final : public Events {
public:
    explicit Builder(DuplicateKeys duplicates) : duplicates_(duplicates) {}

    bool null() override { return put(Value()); }
    bool boolean(bool v) override { return put(Value(v)); }
    bool integer(std::int64_t v) override { return put(Value(v)); }
    bool unsigned_integer(std::uint64_t v) override { return put(Value(v)); }
    bool floating(double v) override { return put(Value(v)); }
    // Takes the parser's buffer by move, which spares a copy for each string value.
    bool string(std::string& v) override { return put(Value(std::move(v))); }

    bool start_container(bool array) override {
        open_.push_back(Open{array, {}, {}, {}});
        return true;
    }
    bool key(std::string& v) override {
        // The key waits in the open object until its value is complete, which for a nested
        // container is only at that container's end.
        open_.back().key = std::move(v);
        return true;
    }
    bool end_container(bool array) override {
        if (array) {
            // The items are moved out and the container popped before put, because put attaches to
            // whatever is on top: the parent must be there by then, or nothing at all for the
            // root.
            Array items = std::move(open_.back().items);
            open_.pop_back();
            return put(Value(std::move(items)));
        }
        std::vector<Object::Member> members = std::move(open_.back().members);
        open_.pop_back();
        // Only refusing needs a check here; otherwise the Object constructor drops the earlier
        // ones of equal keys. The fault shows when the object closes, not at the second key, and
        // it is left to the caller to ask for a position.
        if (duplicates_ == DuplicateKeys::refuse) {
            sort_members(members);
            if (const std::string* key = repeated_key(members)) {
                error = ParseError{ParseError::Kind::duplicate_key, std::string(kLead) + "duplicate key " + quote(*key)};
                return false;
            }
        }
        return put(Value(Object(std::move(members))));
    }

    // True when no container is under construction: the last value put is complete.
    bool complete() const noexcept { return open_.empty(); }
    Value take() { return std::move(root_); }

private:
    struct Open {
        bool array;
        Array items;                          // when an array
        std::vector<Object::Member> members;  // when an object
        std::string key;                      // the key of the member whose value comes next
    };

    // Attaches a finished value to the innermost open container, or makes it the root when none is
    // open. For {"a":[1]} the 1 goes into the array, the array into the object under "a", and the
    // object becomes the root.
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

    DuplicateKeys duplicates_;
    std::vector<Open> open_;
    Value root_;
};

// A pointer into the text that records how far the parser has read, so that a handler's fault
// can name its place.
class MarkedIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // All copies share one mark, since the parser copies iterators freely and the caller can see
    // only the mark. It holds the address just past the last byte read.
    MarkedIterator(const char* p, const char** mark) : p_(p), mark_(mark) {}
    reference operator*() const { return *p_; }
    MarkedIterator& operator++() {
        *mark_ = ++p_;
        return *this;
    }
    MarkedIterator operator++(int) {
        MarkedIterator was = *this;
        ++*this;
        return was;
    }
    // Compares positions alone; the mark plays no part in where the input ends.
    bool operator==(const MarkedIterator& other) const { return p_ == other.p_; }

private:
    const char* p_;
    const char** mark_;
};

// " at line L, column C" of the byte before `where` (the last one read).
std::string place(std::string_view text, const char* where) {
    const std::size_t end = static_cast<std::size_t>(where - text.data());
    std::size_t line = 1, line_start = 0;
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return " at line " + std::to_string(line) + ", column " + std::to_string(std::max<std::size_t>(end - line_start, 1));
}

// nlohmann's SAX events to the project's, with the nesting bound and the syntax faults.
class Sax final : public nlohmann::json_sax<nlohmann::json> {
public:
    Sax(Events& to, std::size_t max_depth) : to_(to), max_depth_(max_depth) {}

    bool null() override { return to_.null(); }
    bool boolean(bool v) override { return to_.boolean(v); }
    // nlohmann reports integers without a minus sign through number_unsigned, and those too large
    // for 64 bits as floating.
    bool number_integer(number_integer_t v) override { return to_.integer(static_cast<std::int64_t>(v)); }
    bool number_unsigned(number_unsigned_t v) override { return to_.unsigned_integer(static_cast<std::uint64_t>(v)); }
    bool number_float(number_float_t v, const string_t&) override { return to_.floating(static_cast<double>(v)); }
    bool string(string_t& v) override { return to_.string(v); }
    bool binary(binary_t&) override { return to_.null(); }  // never produced from JSON text

    bool start_object(std::size_t) override { return open(false); }
    bool key(string_t& v) override { return to_.key(v); }
    // Gives back the level taken in open(), so the depth counts containers now open and not all
    // those met: [[],[]] needs two levels, not three.
    bool end_object() override {
        --depth_;
        return to_.end_container(false);
    }
    bool start_array(std::size_t) override { return open(true); }
    bool end_array() override {
        --depth_;
        return to_.end_container(true);
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        // nlohmann prefixes its messages with "[json.exception.<kind>.<id>] ".
        std::string message = e.what();
        // Drops the library's bracketed tag so that messages read like the project's own.
        if (auto close = message.find("] "); message.starts_with("[json.") && close != std::string::npos)
            message.erase(0, close + 2);
        to_.error = ParseError{ParseError::Kind::syntax, std::string(kLead) + message};
        // The library's syntax messages already name line and column, so run must not add a second
        // place.
        to_.positioned = false;
        return false;
    }

private:
    bool open(bool array) {
        // Checked before the handler hears of the container. With a limit of 1, "[]" passes at
        // depth 0, while the inner bracket of "[[" finds depth 1 and is refused. A limit of 0
        // still lets plain scalars through.
        if (depth_ >= max_depth_) {
            to_.error = ParseError{ParseError::Kind::too_deep,
                                   std::string(kLead) + "nested deeper than " + std::to_string(max_depth_) + " levels"};
            to_.positioned = false;
            return false;
        }
        ++depth_;
        return to_.start_container(array);
    }

    Events& to_;
    std::size_t max_depth_;
    std::size_t depth_ = 0;
};

// Runs the parser over `text` into `events`: the size cap, the syntax, the nesting bound and,
// for a handler's own faults, their place.
tl::expected<void, ParseError> run(std::string_view text, Events& events, const Options& options) {
    if (text.size() > options.max_bytes)
        return tl::unexpected(ParseError{ParseError::Kind::too_large,
                                         std::string(kLead) + "longer than " + std::to_string(options.max_bytes) + " bytes"});
    // The lexer takes a NUL byte for the end of the input and would accept whatever follows it;
    // valid JSON never holds one (not even inside a string), so the whole text is read only when
    // there is none.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos)
        return tl::unexpected(ParseError{ParseError::Kind::syntax, std::string(kLead) +
                                                                       "syntax error: a NUL byte inside the text" +
                                                                       place(text, text.data() + nul + 1)});
    // A caller can lower the nesting bound but not raise it above kMaxDepth.
    Sax sax(events, std::min(options.max_depth, kMaxDepth));
    const char* mark = text.data();
    // Every handler that returns false ends the parse at once, so the mark stays where the fault
    // was found. Text left over after the first value is a syntax error.
    const bool accepted = nlohmann::json::sax_parse(MarkedIterator(text.data(), &mark),
                                                    MarkedIterator(text.data() + text.size(), &mark), &sax);
    // The handler's error is looked at before the result, since it says more than a bare refusal.
    if (events.error) {
        // The mark may stand one byte past the culprit, as a number ends only once the byte after
        // it is read: a refused -5 in "[-5]" is reported at column 4, the bracket.
        if (events.positioned) events.error->message += place(text, mark);
        return tl::unexpected(std::move(*events.error));
    }
    if (!accepted) return tl::unexpected(ParseError{ParseError::Kind::syntax, "invalid JSON"});
    return {};
}

// Writes compact JSON, without blanks or line breaks. It recurses once per nesting level, so stack
// use grows with the depth of the value; for parsed values kMaxDepth bounds it.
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

// The three numeric types share one name, because these words go into messages for people, where
// the storage type would only confuse.
const char* type_name(Type type) {
    switch (type) {
    case Type::null: return "null";
    case Type::boolean: return "a boolean";
    case Type::integer:
    case Type::unsigned_integer:
    case Type::floating: return "a number";
    case Type::string: return "a string";
    case Type::array: return "an array";
    case Type::object: return "an object";
    }
    return "a value";
}

// Reads the events straight into records described by RecordType tables (records.hpp).
class RecordReader final : public Events {
public:
    // Each event goes to one of three places: nowhere while skip_ counts a value being ignored, to
    // the builder in any_ while a value is kept whole, or else through take_target to a member of
    // the record on top of frames_. skip_ and any_ are never active together, because each is set
    // only when the other is off. Both the type table and the record must outlive the reader.
    RecordReader(const RecordType& type, void* record) : root_type_(type), root_(record) {}

    bool null() override {
        if (skip_) return true;
        if (any_) return any_->null();
        // Stores nothing, so a null leaves its member as it was. In the array form of a record it
        // still uses up a position.
        return scalar(Type::null, [](const FieldType&, void*) {});
    }
    bool boolean(bool v) override {
        if (skip_) return true;
        if (any_) return any_->boolean(v);
        // A boolean meant for a count or number matches neither branch and is dropped: the member
        // reads as absent, not as a fault. The kinds that insist on their type are refused in
        // scalar() before this runs.
        return scalar(Type::boolean, [v](const FieldType& f, void* slot) {
            if (f.kind == FieldKind::flag) *static_cast<std::optional<bool>*>(slot) = v;
            else if (f.kind == FieldKind::any) *static_cast<Value*>(slot) = Value(v);
        });
    }
    bool integer(std::int64_t v) override {
        // Only negative integers arrive here: no count takes them.
        if (skip_) return true;
        if (any_) return any_->integer(v);
        return scalar(Type::integer, [v](const FieldType& f, void* slot) {
            if (f.kind == FieldKind::number) *static_cast<std::optional<double>*>(slot) = static_cast<double>(v);
            else if (f.kind == FieldKind::any) *static_cast<Value*>(slot) = Value(v);
        });
    }
    bool unsigned_integer(std::uint64_t v) override {
        if (skip_) return true;
        if (any_) return any_->unsigned_integer(v);
        // Must be set before scalar(), which uses it to judge strict_count32. 4294967296 is
        // refused there, while a plain count32 takes the same number as absent.
        fits_u32_ = v <= std::numeric_limits<std::uint32_t>::max();
        return scalar(Type::unsigned_integer, [v](const FieldType& f, void* slot) {
            switch (f.kind) {
            case FieldKind::count64: *static_cast<std::optional<std::uint64_t>*>(slot) = v; break;
            case FieldKind::count32:
            case FieldKind::strict_count32:
                if (v <= std::numeric_limits<std::uint32_t>::max())
                    *static_cast<std::optional<std::uint32_t>*>(slot) = static_cast<std::uint32_t>(v);
                break;
            // Above 2^53 the double can no longer hold every integer: 9007199254740993 is stored
            // as 9007199254740992.
            case FieldKind::number: *static_cast<std::optional<double>*>(slot) = static_cast<double>(v); break;
            case FieldKind::any: *static_cast<Value*>(slot) = Value(v); break;
            default: break;
            }
        });
    }
    bool floating(double v) override {
        if (skip_) return true;
        if (any_) return any_->floating(v);
        return scalar(Type::floating, [v](const FieldType& f, void* slot) {
            if (f.kind == FieldKind::number) *static_cast<std::optional<double>*>(slot) = v;
            else if (f.kind == FieldKind::any) *static_cast<Value*>(slot) = Value(v);
        });
    }
    bool string(std::string& v) override {
        if (skip_) return true;
        if (any_) return any_->string(v);
        // Copied, not moved: the parser's buffer keeps the capacity of the longest text read so
        // far, and a record holding it would keep that much for every short text.
        return scalar(Type::string, [&v](const FieldType& f, void* slot) {
            if (f.kind == FieldKind::text) *static_cast<std::optional<std::string>*>(slot) = std::string(v);
            else if (f.kind == FieldKind::any) *static_cast<Value*>(slot) = Value(std::string(v));
        });
    }

    bool start_container(bool array) override {
        // Counts containers inside the skipped value. For [[1],2] skip_ goes 1, 2, back to 1 at
        // the inner end, and 0 at the outer one, after which reading resumes.
        if (skip_) return ++skip_, true;
        if (any_) return any_->start_container(array);
        const Type type = array ? Type::array : Type::object;
        // Has side effects: it may append a list element or move on to the next array position. It
        // must therefore run exactly once per value, and not at all for values that are skipped or
        // kept whole.
        Target t = take_target();
        switch (t.kind) {
        case Target::fault: return false;
        case Target::skip: skip_ = 1; return true;
        // A record may be written as an object with keys or as an array with its fields in table
        // order; the frame kind remembers which.
        case Target::record: return push(array ? Frame::record_array : Frame::record_object, t.type, t.place, nullptr);
        case Target::lists:
            if (!array) return wrong(t.field->element->name, "an array of records", type, t.owner);
            return push(Frame::list, t.field->element, t.place, t.field);
        case Target::member: break;
        }
        const FieldType& f = *t.field;
        switch (f.kind) {
        case FieldKind::count64:
        case FieldKind::count32:
        case FieldKind::number:
        case FieldKind::flag: skip_ = 1; return true;  // read leniently: absent
        case FieldKind::any:
            any_.emplace(f.later_keys_win ? DuplicateKeys::last_wins : DuplicateKeys::refuse);
            // The slot stays valid until the value is complete, because until then all events go
            // to the builder and nothing touches the record.
            any_slot_ = t.place;
            return any_->start_container(array);
        case FieldKind::list:
            if (!array) break;
            // Reached only for a real array, so a null does not engage the member, while an empty
            // array does.
            return push(Frame::list, f.element, f.engage(t.place), &f);
        case FieldKind::map:
            if (array) break;
            return push(Frame::map, f.element, f.engage(t.place), &f);
        default: break;
        }
        // Text and strict counts end here for any container, lists when given an object and maps
        // when given an array.
        return wrong(f.key, expected(f), type, t.owner);
    }

    bool key(std::string& v) override {
        if (skip_) return true;
        if (any_) return any_->key(v);
        Frame& top = frames_.back();
        if (top.kind == Frame::map) {
            // The list returned becomes the target of the array that follows this key. The key is
            // copied, since the parser goes on using its buffer.
            top.pending_list = top.field->entry(top.target, std::string(v));
            return true;
        }
        // Cleared first, so that a key not in the table leads take_target to skip its value and
        // not to write into the previous field.
        top.pending = kUnknown;
        const auto fields = top.type->fields;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].key != v) continue;
            // One bit for each field in a 64-bit mask, so the object form needs tables of at most
            // 64 fields.
            const std::uint64_t bit = std::uint64_t{1} << i;
            if (top.seen & bit)
                return fail(ParseError::Kind::duplicate_key,
                            std::string(top.type->name) + " has the key " + quote(v) + " twice");
            // Only known keys are marked. An unknown key may come up any number of times, as its
            // values are skipped anyway.
            top.seen |= bit;
            top.pending = i;
            break;
        }
        return true;
    }

    bool end_container(bool array) override {
        // The closing bracket of the skipped value itself brings the count to 0 and ends the
        // skipping.
        if (skip_) return --skip_, true;
        if (any_) {
            if (!any_->end_container(array)) {
                // The builder reports to its own error member, which run never sees, so the fault
                // is moved here. Its place is then the closing brace of the object with the
                // repeated key.
                error = std::move(any_->error);
                positioned = true;
                return false;
            }
            // Inner containers end here too; only when the builder has none open is the value
            // whole. Resetting any_ sends the following events to the frames again.
            if (any_->complete()) {
                *static_cast<Value*>(any_slot_) = any_->take();
                any_.reset();
            }
            return true;
        }
        // Copied because pop_back destroys the original, and the length check still needs it.
        const Frame top = frames_.back();
        frames_.pop_back();
        // Array form has no keys to tell fields apart, so every position must be filled. Two
        // elements for a type with three fields leave next at 2 and fail with "found 2"; too many
        // are caught earlier, in take_target.
        if (top.kind == Frame::record_array && top.next != top.type->fields.size())
            return short_array(*top.type, top.next);
        return true;
    }

private:
    static constexpr std::size_t kUnknown = SIZE_MAX;

    // The targets are raw pointers into the caller's record. They hold because a container grows
    // only while its own frame is on top: the frame of a list element is popped before the next
    // append could move the elements.
    struct Frame {
        enum Kind : std::uint8_t { record_object, record_array, list, map } kind;
        const RecordType* type;       // record: its type; list, map: the element type
        void* target;                 // record: the record; list: the vector; map: the map
        const FieldType* field;       // list, map: the field that holds them
        std::uint64_t seen = 0;       // record_object: the fields met so far
        std::size_t pending = kUnknown;  // record_object: the field of the value that comes next
        std::size_t next = 0;         // record_array: the field of the next element
        void* pending_list = nullptr;  // map: the list of the key met last
    };

    // Where the next value goes.
    struct Target {
        enum Kind { fault, skip, record, lists, member } kind;
        const RecordType* type = nullptr;  // record: its type
        void* place = nullptr;             // record: the record; lists: the vector; field: the member
        const FieldType* field = nullptr;  // lists: the map field; member: the field
        const RecordType* owner = nullptr; // member: the record that holds it, for faults
    };

    Target take_target() {
        if (frames_.empty()) {
            if (started_) return {Target::fault};  // never: the parser takes one value only
            // From here on an empty frame stack means that the root is finished, not that it is
            // still to come.
            started_ = true;
            return {Target::record, &root_type_, root_};
        }
        Frame& top = frames_.back();
        switch (top.kind) {
        case Frame::record_object: {
            if (top.pending == kUnknown) return {Target::skip};
            const FieldType& f = top.type->fields[top.pending];
            return {Target::member, nullptr, f.slot(top.target), &f, top.type};
        }
        case Frame::record_array: {
            // Stops at the first surplus element. Passing next + 1 makes the count larger than the
            // table, which the message words as "more".
            if (top.next >= top.type->fields.size()) {
                short_array(*top.type, top.next + 1);
                return {Target::fault};
            }
            const FieldType& f = top.type->fields[top.next++];
            return {Target::member, nullptr, f.slot(top.target), &f, top.type};
        }
        // The element is appended before its content is seen, so a scalar in the list leaves a
        // blank element behind when it is refused.
        case Frame::list: return {Target::record, top.type, top.field->append(top.target)};
        case Frame::map: return {Target::lists, nullptr, top.pending_list, top.field, nullptr};
        }
        return {Target::fault};
    }

    // Shared path of all scalars: finds the target, refuses what the field's kind does not allow,
    // then lets store write. As store runs only after these checks, it can cast the slot by f.kind
    // alone.
    template <class Store>
    bool scalar(Type type, Store store) {
        Target t = take_target();
        switch (t.kind) {
        case Target::fault: return false;
        case Target::skip: return true;
        // Null is refused here as well: a list holds records, and only members may be null.
        case Target::record: return wrong(t.type->name, "a record (an object or an array)", type, nullptr);
        case Target::lists: return wrong(t.field->element->name, "an array of records", type, t.owner);
        case Target::member: break;
        }
        const FieldType& f = *t.field;
        // Just text, strict_count32, list and map insist on their type, and each still accepts
        // null. Other kinds go on to store, which ignores what it cannot hold.
        const bool refused = (f.kind == FieldKind::text && type != Type::string && type != Type::null) ||
                             (f.kind == FieldKind::strict_count32 && type != Type::null &&
                              !(type == Type::unsigned_integer && fits_u32_)) ||
                             ((f.kind == FieldKind::list || f.kind == FieldKind::map) && type != Type::null);
        if (refused) return wrong(f.key, expected(f), type, t.owner);
        store(f, t.place);
        return true;
    }

    static const char* expected(const FieldType& f) {
        switch (f.kind) {
        case FieldKind::text: return "a string";
        case FieldKind::strict_count32: return "an integer from 0 to 4294967295";
        case FieldKind::list: return "an array of records";
        case FieldKind::map: return "an object of record arrays";
        default: return "a value";
        }
    }

    bool wrong(std::string_view what, const char* wanted, Type found, const RecordType* owner) {
        // With an owner the message names record and field, such as "Name.key: expected a string,
        // found a number"; without one, only the record type.
        std::string message = owner ? std::string(owner->name) + "." + std::string(what) : std::string(what);
        return fail(ParseError::Kind::wrong_type, message + ": expected " + wanted + ", found " + type_name(found));
    }

    bool short_array(const RecordType& type, std::size_t found) {
        return fail(ParseError::Kind::wrong_type, "a " + std::string(type.name) + " array must hold " +
                                                      std::to_string(type.fields.size()) + " fields, found " +
                                                      (found > type.fields.size() ? "more" : std::to_string(found)));
    }

    // Setting positioned makes run append the place while the mark still stands at the fault. It
    // returns false so that callers can pass the refusal straight on to the parser.
    bool fail(ParseError::Kind kind, std::string message) {
        error = ParseError{kind, std::string(kLead) + message};
        positioned = true;
        return false;
    }

    bool push(Frame::Kind kind, const RecordType* type, void* target, const FieldType* field) {
        frames_.push_back(Frame{kind, type, target, field});
        return true;
    }

    const RecordType& root_type_;
    void* root_;
    bool started_ = false;
    bool fits_u32_ = false;        // the last unsigned integer met fits 32 bits
    std::vector<Frame> frames_;
    std::size_t skip_ = 0;         // depth inside a value that is skipped
    std::optional<Builder> any_;   // a value kept whole, under construction
    void* any_slot_ = nullptr;
};

}  // namespace

Object::Object(std::vector<Member> members) : members_(std::move(members)) {
    // The stable sort keeps equal keys in their given order, on which the next step relies: b:1,
    // a:2, a:3 becomes a:2, a:3, b:1 and then a:3, b:1. The order by key also lets find search by
    // halving.
    sort_members(members_);
    keep_last_of_each_key(members_);
}

const Value* Object::find(std::string_view key) const noexcept {
    auto it = std::lower_bound(members_.begin(), members_.end(), key,
                               [](const Member& m, std::string_view k) { return std::string_view(m.first) < k; });
    // lower_bound gives the first key not less than the one sought, which may be a greater one, so
    // equality has to be tested too.
    if (it == members_.end() || it->first != key) return nullptr;
    return &it->second;
}

const Value* Value::find(std::string_view key) const noexcept {
    const Object* object = get_if<Object>();
    // A value that is not an object answers like an object without the key.
    return object ? object->find(key) : nullptr;
}

std::string Value::dump() const {
    std::string out;
    dump_to(*this, out);
    return out;
}

std::string_view ParseError::description() const noexcept {
    // The view points into message, so it lasts only as long as this error and its text. A message
    // without the prefix is returned whole.
    std::string_view text = message;
    if (text.starts_with(kLead)) text.remove_prefix(kLead.size());
    return text;
}

tl::expected<Value, ParseError> parse(std::string_view text, const Options& options) {
    Builder builder(options.duplicate_keys);
    if (auto read = run(text, builder, options); !read) return tl::unexpected(std::move(read.error()));
    // The builder holds a complete value here, because run succeeds only after the parser has
    // accepted the whole text.
    return builder.take();
}

tl::expected<void, ParseError> read_record(std::string_view text, const RecordType& type, void* record,
                                           const Options& options) {
    // Of the options, run uses just the size and depth limits; repeated keys are judged by the
    // reader and, for values kept whole, by the field's later_keys_win. Members are written as
    // they are read, so after a failure the record may be partly filled.
    RecordReader reader(type, record);
    return run(text, reader, options);
}

std::string quote(std::string_view text) {
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace kestova::json
