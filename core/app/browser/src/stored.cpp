// The stored forms: the tab list under "browser.tabs" and the favourites under
// "browser.favorites", written compact with their keys in a fixed order.
#include "kestova/app/browser/browser.hpp"
#include "kestova/json/json.hpp"

namespace kestova::app::browser {
namespace {

std::optional<json::Value> read_json(std::string_view text) {
    json::Options options;
    options.duplicate_keys = json::DuplicateKeys::refuse;
    auto v = json::parse(text, options);
    if (!v) return std::nullopt;
    return std::move(*v);
}

const std::string* text_member(const json::Value& v, std::string_view key) {
    const json::Value* m = v.find(key);
    return m ? m->get_if<std::string>() : nullptr;
}

std::optional<TabKind> kind_of(std::string_view text) {
    for (TabKind k : {TabKind::start, TabKind::web, TabKind::history}) {
        if (tab_kind_text(k) == text) return k;
    }
    return std::nullopt;
}

}  // namespace

std::string_view tab_kind_text(TabKind kind) noexcept {
    switch (kind) {
        case TabKind::start: return "start";
        case TabKind::web: return "web";
        case TabKind::history: return "history";
    }
    return "start";
}

std::string write_saved_tabs(const SavedTabs& saved) {
    std::string out = "{\"tabs\":[";
    for (std::size_t i = 0; i < saved.tabs.size(); ++i) {
        const SavedTab& t = saved.tabs[i];
        if (i) out += ',';
        out += "{\"kind\":" + json::quote(tab_kind_text(t.kind)) + ",\"url\":" + json::quote(t.url) +
               ",\"title\":" + json::quote(t.title) + "}";
    }
    return out + "],\"active\":" + std::to_string(saved.active) + "}";
}

std::optional<SavedTabs> read_saved_tabs(std::string_view text) {
    auto v = read_json(text);
    if (!v) return std::nullopt;
    const json::Value* tabs = v->find("tabs");
    const json::Value* active = v->find("active");
    const auto* list = tabs ? tabs->get_if<json::Array>() : nullptr;
    const auto* index = active ? active->get_if<uint64_t>() : nullptr;
    if (!list || !index) return std::nullopt;
    SavedTabs saved;
    saved.active = *index;
    for (const json::Value& t : *list) {
        const std::string* kind = text_member(t, "kind");
        const std::string* url = text_member(t, "url");
        const json::Value* title = t.find("title");
        if (!kind || !url || (title && !title->is_string())) return std::nullopt;
        auto k = kind_of(*kind);
        if (!k) return std::nullopt;
        saved.tabs.push_back({*k, *url, title ? *title->get_if<std::string>() : std::string()});
    }
    return saved;
}

std::string write_favorites(const std::vector<Favorite>& list) {
    std::string out = "[";
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i) out += ',';
        out += "{\"url\":" + json::quote(list[i].url) + ",\"title\":" + json::quote(list[i].title) + "}";
    }
    return out + "]";
}

std::vector<Favorite> read_favorites(std::string_view text) {
    auto v = read_json(text);
    const auto* list = v ? v->get_if<json::Array>() : nullptr;
    if (!list) return {};
    std::vector<Favorite> out;
    for (const json::Value& f : *list) {
        const std::string* url = text_member(f, "url");
        const std::string* title = text_member(f, "title");
        if (!url || !title) return {};
        out.push_back({*url, *title});
    }
    return out;
}

}  // namespace kestova::app::browser
