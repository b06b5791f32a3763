// The torrent settings on the indexer's connection: the records, the sharing rule, the limits'
// JSON forms and the file-selection check.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>

#include "kestova/common/text.hpp"
#include "kestova/json/json.hpp"
#include "kestova/library/indexer.hpp"
#include "kestova/storage/settings_store.hpp"
#include "kestova/storage/storage_error.hpp"
#include "settings_access.hpp"

namespace kestova::torrent_engine {

namespace {

using storage::StorageError;

// Borrows the wording of the storage layer's settings errors and keeps only its text, so a stored
// value that does not parse reads to the caller like any other settings failure.
tl::unexpected<Error> settings_error(std::string message) { return fail(StorageError::settings(std::move(message)).message()); }

// A parsed integer may be held as signed or unsigned, so both are tried. A fraction, a text or a
// number above INT64_MAX gives nothing.
std::optional<std::int64_t> signed_of(const json::Value& v) {
    if (const auto* i = v.get_if<std::int64_t>()) return *i;
    // The bound is tested before the cast: 9223372036854775808 is one too many and would otherwise
    // come out negative.
    if (const auto* u = v.get_if<std::uint64_t>(); u && *u <= static_cast<std::uint64_t>(INT64_MAX)) {
        return static_cast<std::int64_t>(*u);
    }
    return std::nullopt;
}

// Takes whole numbers as well, so a ratio written as 2 reads the same as 2.0.
std::optional<double> real_of(const json::Value& v) {
    if (const auto* d = v.get_if<double>()) return *d;
    if (const auto* i = v.get_if<std::int64_t>()) return static_cast<double>(*i);
    if (const auto* u = v.get_if<std::uint64_t>()) return static_cast<double>(*u);
    return std::nullopt;
}

// One record from its values in field order; the reason when one has the wrong type.
std::optional<std::string> fill_record(Record& r, const json::Value* hash, const json::Value* name,
                                       const json::Value* folder, const json::Value* sequential,
                                       const json::Value* finished) {
    // A null pointer stands for a missing key or a list too short to reach that place. The three
    // texts are checked together before the record is touched.
    if (!hash || !hash->is_string() || !name || !name->is_string() || !folder || !folder->is_string()) {
        return "a torrent record needs the texts hash, name and folder";
    }
    r.hash = *hash->get_if<std::string>();
    r.name = *name->get_if<std::string>();
    r.folder = *folder->get_if<std::string>();
    // A missing value and a JSON null both keep the default, false; any other type refuses the
    // record.
    if (sequential && !sequential->is_null()) {
        const auto* b = sequential->get_if<bool>();
        if (!b) return "sequential is not true or false";
        r.sequential = *b;
    }
    // Same rule as for the flag: missing or null means not finished yet. The record is partly
    // filled by now, so callers drop it when a reason comes back.
    if (finished && !finished->is_null()) {
        r.finishedAt = signed_of(*finished);
        if (!r.finishedAt) return "finishedAt is not a 64-bit integer";
    }
    return std::nullopt;
}

}  // namespace

// Written by hand to fix the key order. Each text goes through the JSON quoting, so quotes or
// backslashes in a name or folder cannot break the list. No records gives "[]".
std::string records_json(const std::vector<Record>& records) {
    std::string out = "[";
    for (const Record& r : records) {
        // The text already holds "[", so a length above 1 means that a record came before and a
        // comma is due.
        if (out.size() > 1) out += ',';
        out += "{\"hash\":" + json::quote(r.hash) + ",\"name\":" + json::quote(r.name) +
               ",\"folder\":" + json::quote(r.folder) + ",\"sequential\":" + (r.sequential ? "true" : "false") +
               ",\"finishedAt\":" + (r.finishedAt ? std::to_string(*r.finishedAt) : "null") + "}";
    }
    return out + "]";
}

namespace {

// One element of the stored list; the reason when it is no record.
std::optional<std::string> read_record(const json::Value& item, Record& r) {
    if (item.is_object()) {
        return fill_record(r, item.find("hash"), item.find("name"), item.find("folder"), item.find("sequential"),
                           item.find("finishedAt"));
    }
    // The list form carries the values in field order: hash, name and folder, then optionally the
    // flag and the finish time. With three values, places 3 and 4 give null pointers and the
    // defaults stay.
    if (const auto* values = item.get_if<json::Array>(); values && values->size() >= 3 && values->size() <= 5) {
        auto at = [&](std::size_t i) { return i < values->size() ? &(*values)[i] : nullptr; };
        return fill_record(r, at(0), at(1), at(2), at(3), at(4));
    }
    return "a torrent record is neither an object nor a list of its values";
}

// Strict for the text as a whole: a key repeated anywhere in it fails the parse, where
// split_records loses only the record concerned.
Result<json::Value> parse_record_list(std::string_view text) {
    json::Options options;
    options.duplicate_keys = json::DuplicateKeys::refuse;
    auto root = json::parse(text, options);
    if (!root) return settings_error(std::string(root.error().description()));
    if (!root->is_array()) return settings_error("the torrent records are not a list");
    return std::move(*root);
}

}  // namespace

// All or nothing: the first element that is no record fails the call, and the records read before
// it are dropped.
Result<std::vector<Record>> parse_records(std::string_view text) {
    auto root = parse_record_list(text);
    if (!root) return tl::unexpected(std::move(root.error()));
    std::vector<Record> out;
    for (const json::Value& item : *root->get_if<json::Array>()) {
        Record r;
        if (auto wrong = read_record(item, r)) return settings_error(std::move(*wrong));
        out.push_back(std::move(r));
    }
    return out;
}

namespace {

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The texts of the elements of `text`, a JSON array that parsed: each element as written, white
// space around it dropped. The walk keeps only a depth count, never recursing.
std::vector<std::string_view> element_texts(std::string_view text) {
    // The results are views into the caller's text, which must outlive them. For `[ {"a":[1,2]} ,
    // 7 ]` they are `{"a":[1,2]}` and `7`.
    std::vector<std::string_view> out;
    std::size_t i = text.find('[') + 1;
    std::size_t start = std::string_view::npos;
    std::size_t depth = 0;
    bool in_string = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // Skips the escaped character, so that \" does not end the string. Commas and brackets
            // inside strings are passed over too.
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
            continue;
        }
        if (is_json_space(c)) continue;
        // Only a comma or bracket outside every nested value ends an element. The bracket closing
        // an inner list is met at depth 1 or more and goes to the count below.
        if (depth == 0 && (c == ',' || c == ']')) {
            // In an empty list no element has started when the closing bracket comes, so nothing
            // is added.
            if (start != std::string_view::npos) {
                std::size_t end = i;
                while (end > start && is_json_space(text[end - 1])) --end;
                out.push_back(text.substr(start, end - start));
            }
            start = std::string_view::npos;
            if (c == ']') break;
            continue;
        }
        // Set before the character is sorted below, so the opening quote or bracket belongs to the
        // element.
        if (start == std::string_view::npos) start = i;
        if (c == '"') in_string = true;
        else if (c == '[' || c == '{') ++depth;
        else if (c == ']' || c == '}') --depth;
    }
    return out;
}

}  // namespace

Result<RecordList> split_records(std::string_view text) {
    // The list as a whole takes a key repeated inside one record; each record is then read again
    // from its own text, so that such a record alone is refused.
    auto root = json::parse(text);
    if (!root) return settings_error(std::string(root.error().description()));
    const auto* items = root->get_if<json::Array>();
    if (!items) return settings_error("the torrent records are not a list");
    const std::vector<std::string_view> texts = element_texts(text);
    // The walk and the parser must agree on the number of elements. If they did not, the texts
    // could not be trusted to be the records, and the value is treated as no list.
    if (texts.size() != items->size()) return settings_error("the torrent records are not a list");
    json::Options strict;
    strict.duplicate_keys = json::DuplicateKeys::refuse;
    RecordList out;
    for (std::string_view item : texts) {
        Record r;
        std::optional<std::string> wrong;
        if (auto value = json::parse(item, strict); !value) wrong = std::string(value.error().description());
        else wrong = read_record(*value, r);
        if (wrong) {
            // The two vectors grow together: the reason at an index belongs to the text at the
            // same index, and a non-empty first vector means there is a first reason to print.
            out.unreadable.emplace_back(item);
            out.reasons.push_back(std::move(*wrong));
        } else {
            out.records.push_back(std::move(r));
        }
    }
    return out;
}

namespace {

// One value set aside as an element of the list kept aside: as written when it is JSON, else as
// a JSON text (bytes that are not UTF-8 then become U+FFFD).
std::string aside_element(std::string_view value) {
    // Text that is no JSON would make the whole list kept aside unreadable, so a value cut short,
    // such as `{"hash":`, is stored as a quoted text.
    if (json::parse(value)) return std::string(value);
    return json::quote(value);
}

// The list kept aside: what was kept before (its elements, or the whole of an older value that
// is no list, as one element), then the new items, each text once.
std::string merged_aside(const std::optional<std::string>& earlier, const std::vector<std::string>& items) {
    // Order is kept, the older elements first. Repeats are found by exact text: setting the same
    // bad record aside twice keeps one copy, but a copy with different spacing counts as another.
    std::vector<std::string> kept;
    if (earlier) {
        auto root = json::parse(*earlier);
        if (root && root->is_array()) {
            for (std::string_view item : element_texts(*earlier)) kept.emplace_back(item);
        } else {
            kept.push_back(aside_element(*earlier));
        }
    }
    for (const std::string& item : items) {
        std::string element = aside_element(item);
        if (std::find(kept.begin(), kept.end(), element) == kept.end()) kept.push_back(std::move(element));
    }
    std::string out = "[";
    for (const std::string& item : kept) out += (out.size() > 1 ? "," : "") + item;
    return out + "]";
}

}  // namespace

// Needs only an object with a text as hash; name and folder stay empty. The parse is the lenient
// one, so a record refused for a repeated key can still be read here. Records in list form and
// quoted texts give nothing.
std::optional<Record> aside_record(std::string_view item) {
    auto value = json::parse(item);
    if (!value || !value->is_object()) return std::nullopt;
    const auto* hash = value->find("hash");
    if (!hash || !hash->is_string()) return std::nullopt;
    Record r;
    r.hash = *hash->get_if<std::string>();
    // A flag or finish time of the wrong type is passed over, since the hash alone is already of
    // use.
    if (const auto* seq = value->find("sequential"); seq && seq->get_if<bool>()) r.sequential = *seq->get_if<bool>();
    if (const auto* at = value->find("finishedAt")) r.finishedAt = signed_of(*at);
    return r;
}

// Reads `{"ratio":1.5,"hours":24}` and `[1.5,24]` alike. Any other shape leaves both pointers null
// and gives nothing.
std::optional<Sharing> parse_sharing(std::string_view text) {
    auto root = json::parse(text);
    if (!root) return std::nullopt;
    const json::Value* ratio = nullptr;
    const json::Value* hours = nullptr;
    if (root->is_object()) {
        ratio = root->find("ratio");
        hours = root->find("hours");
    } else if (const auto* pair = root->get_if<json::Array>(); pair && pair->size() == 2) {
        ratio = &(*pair)[0];
        hours = &(*pair)[1];
    }
    if (!ratio || !hours) return std::nullopt;
    const auto r = real_of(*ratio);
    const auto* h = hours->get_if<std::uint64_t>();
    // Tested before the narrowing: 4294967296 hours would become 0, which means no time limit.
    if (!r || !h || *h > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return Sharing{*r, static_cast<std::uint32_t>(*h)};
}

// Three outcomes to tell apart: an error when the setting could not be read, an empty optional
// when none is stored, and otherwise the text with its split, which may itself hold a parse error.
Result<std::optional<StoredRecords>> read_stored_records() {
    auto text = read_torrent_setting(kRecordsKey);
    if (!text) return tl::unexpected(std::move(text.error()));
    std::optional<StoredRecords> out;
    if (*text) {
        out.emplace();
        // Split first, then move: the split reads the text through a view, while its result owns
        // copies and stays valid after the move.
        out->split = split_records(**text);
        out->text = std::move(**text);
    }
    // Runs after the connection's lock is released, and also when nothing is stored; a failed read
    // returns before it.
    records_read();
    return out;
}

Result<std::vector<Record>> load_torrent_records() {
    auto stored = read_stored_records();
    if (!stored) return tl::unexpected(std::move(stored.error()));
    if (!*stored) return std::vector<Record>{};
    const std::string* text = &(*stored)->text;
    auto& split = (*stored)->split;
    // The usual path: every element was read, so nothing is written.
    if (split && split->unreadable.empty()) return std::move(split->records);
    // A value that cannot be read would lock every torrent call out for good: what cannot be
    // read is kept aside for a look by hand and for the torrents adopted later (a bad record
    // alone, the whole value when it is no list), added to what was kept aside before, and the
    // readable records stay.
    std::vector<std::string> aside{*text};
    std::vector<Record> kept;
    if (split) {
        std::fprintf(stderr, "kestova: torrent records unreadable (%zu: %s); kept as %s, keeping the others\n",
                     split->unreadable.size(), split->reasons.front().c_str(), std::string(kRecordsAsideKey).c_str());
        // Only the bad elements go aside here, replacing the whole value that the list started
        // with.
        aside = split->unreadable;
        kept = std::move(split->records);
    } else {
        std::fprintf(stderr, "kestova: torrent records unreadable (%s); kept as %s, starting with none\n",
                     split.error().message().c_str(), std::string(kRecordsAsideKey).c_str());
    }
    const std::string remaining = records_json(kept);
    auto moved = with_settings([&](storage::Connection& c) -> storage::StorageStatus {
        // Both rows change in one transaction, so a bad record is not dropped from the list
        // without being kept aside. With [good, bad] stored and [old] aside, the result is [good]
        // and [old, bad].
        auto tx = storage::Transaction::begin(c, storage::Transaction::Mode::Immediate);
        if (!tx) return storage::storage_fail(std::move(tx.error()));
        auto earlier = storage::read_setting_raw(c, std::string(kRecordsAsideKey));
        if (!earlier) return storage::storage_fail(std::move(earlier.error()));
        if (auto r = storage::upsert_setting(c, std::string(kRecordsAsideKey), merged_aside(*earlier, aside)); !r)
            return r;
        // The kept records are written back in object form, even those that were stored as lists
        // of values.
        if (auto r = storage::upsert_setting(c, std::string(kRecordsKey), remaining); !r) return r;
        return tx->commit();
    });
    // If the move cannot be stored, the caller gets the error and not the readable records.
    if (!moved) return tl::unexpected(std::move(moved.error()));
    return kept;
}

Status save_torrent_records(const std::vector<Record>& records) {
    // Checked for all records before anything is written. Quoting turns bytes that are not UTF-8
    // into U+FFFD, and the stored path would then name another folder.
    for (const Record& r : records) {
        if (!text::valid_utf8(r.folder)) return settings_error("a torrent folder is not valid Unicode");
    }
    const std::string value = records_json(records);
    return with_settings(
        [&](storage::Connection& c) { return storage::upsert_setting(c, std::string(kRecordsKey), value); });
}

Sharing load_sharing() {
    auto text = read_torrent_setting(kSharingKey);
    // A failed read, such as without an indexer, counts like a missing row: no limits.
    if (!text || !*text) return {};
    return parse_sharing(**text).value_or(Sharing{});
}

Result<std::array<std::uint64_t, 2>> load_limits() {
    auto text = read_torrent_setting(kLimitsKey);
    if (!text) return tl::unexpected(std::move(text.error()));
    // Unlike the sharing rule, only a missing row means no limits; a value that cannot be read is
    // an error.
    if (!*text) return std::array<std::uint64_t, 2>{0, 0};
    auto root = json::parse(**text);
    if (!root) return settings_error(std::string(root.error().description()));
    const auto* pair = root->get_if<json::Array>();
    // The size is tested before the elements are touched. "[1000,0]" reads as download 1000 and
    // upload 0; a negative or fractional number is refused.
    if (!pair || pair->size() != 2 || !(*pair)[0].get_if<std::uint64_t>() || !(*pair)[1].get_if<std::uint64_t>()) {
        return settings_error("the torrent limits are not two numbers");
    }
    return std::array<std::uint64_t, 2>{*(*pair)[0].get_if<std::uint64_t>(), *(*pair)[1].get_if<std::uint64_t>()};
}

Status store_limits(std::uint64_t download, std::uint64_t upload) {
    const std::string value = "[" + std::to_string(download) + "," + std::to_string(upload) + "]";
    return with_settings([&](storage::Connection& c) { return storage::upsert_setting(c, std::string(kLimitsKey), value); });
}

Status store_sharing(const Sharing& sharing) {
    // The JSON writer formats the ratio because std::to_string keeps just six decimals and would
    // turn 0.0000001 into zero, which means no ratio limit.
    const std::string value =
        "{\"ratio\":" + json::Value(sharing.ratio).dump() + ",\"hours\":" + std::to_string(sharing.hours) + "}";
    return with_settings([&](storage::Connection& c) { return storage::upsert_setting(c, std::string(kSharingKey), value); });
}

Status check_file_selection(const std::vector<bool>& padding_of_files, const std::vector<std::uint64_t>& selected) {
    if (selected.empty()) return fail("torrent_selection");
    std::set<std::uint64_t> seen;
    for (std::uint64_t index : selected) {
        // The range test must come before the padding lookup, which does no check of its own. With
        // three files, the second being padding, 0 and 2 pass, while 1, 3 or a repeated 0 is
        // refused.
        if (!seen.insert(index).second || index >= padding_of_files.size() || padding_of_files[index]) {
            return fail("torrent_selection");
        }
    }
    return {};
}

}  // namespace kestova::torrent_engine
