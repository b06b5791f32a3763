// Loopback stand-ins for the lyrics services: an LRCLIB answering /get and /search from fixture
// JSON, and the lyrics site's search and song pages as fixture HTML. Tests point the lyrics hosts
// at one server that plays both (paths "/api/…" and "/site/…").
#pragma once

#include <map>
#include <mutex>
#include <string>

#include <asio/thread_pool.hpp>
#include <gtest/gtest.h>

#include "http_server.hpp"
#include "kestova/app/downloads/downloads_http_context.hpp"
#include "kestova/download/lyrics_lookup.hpp"

namespace kestova::testing {

// A results page of the site, one block per (song page, title, singer page, singer).
inline std::string site_results_page(const std::vector<std::array<std::string, 4>>& rows) {
    std::string html = "<html><body><div class=\"border p-2 mb-3\">not a result</div>";
    for (const auto& [song, title, singer, name] : rows) {
        html += "<div class=\"border p-2 mb-3\"><a href=\"" + song + "\">" + title + "</a> - <a href=\"" + singer +
                "\"><b>" + name + "</b></a></div>";
    }
    return html + "</body></html>";
}

// A song page whose lyrics block holds `block` (HTML).
inline std::string site_song_page(const std::string& block) {
    return "<html><body><h1>Hira</h1><p>Nalaina tao amin'ny <a href=\"/\">Serasera</a></p>"
           "<div id=\"tononkira\" class=\"p-2\">" + block + "</div><div>footer</div></body></html>";
}

class LyricsServices : public ::testing::Test {
protected:
    // Replies by path (the query is ignored unless a reply is registered for the full target).
    ScriptedReply answer(const SeenRequest& r) {
        std::lock_guard lock(mutex_);
        if (auto it = replies_.find(r.target); it != replies_.end()) return it->second;
        const auto path = r.target.substr(0, r.target.find('?'));
        if (auto it = replies_.find(path); it != replies_.end()) return it->second;
        ScriptedReply missing;
        missing.status = 404;
        return missing;
    }
    void reply(const std::string& target, std::string body, int status = 200) {
        std::lock_guard lock(mutex_);
        ScriptedReply r;
        r.status = status;
        r.body = std::move(body);
        replies_[target] = std::move(r);
    }
    void reply(const std::string& target, ScriptedReply r) {
        std::lock_guard lock(mutex_);
        replies_[target] = std::move(r);
    }
    std::vector<std::string> targets() const {
        std::vector<std::string> out;
        for (const auto& r : server.requests()) out.push_back(r.target);
        return out;
    }
    std::string site() const { return server.base() + "/site"; }

    void SetUp() override { download::set_lyrics_hosts({server.base() + "/api", site()}); }

    app::downloads::DownloadsHttpContext context() const {
        app::downloads::DownloadsHttpContext c;
        c.client = client;
        c.runtime = pool.get_executor();
        return c;
    }

    std::mutex mutex_;
    std::map<std::string, ScriptedReply> replies_;
    HttpTestServer server{[this](const SeenRequest& r) { return answer(r); }};
    // Declared before the client: responses stay bound to the pool, which must outlive them.
    mutable asio::thread_pool pool{2};
    std::shared_ptr<download::HttpClient> client = download::HttpClient::create();
};

}  // namespace kestova::testing
