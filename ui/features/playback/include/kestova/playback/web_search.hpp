// Searching the web from the player's screens (the lyrics view's "search the web"): the in-app
// browser opens the address in a new tab. The browser feature gives the implementation (start-up
// overrides webSearchProvider); without it a search only goes to the browser's route.
//
// UI thread only. Never throws; failures are logged.
#pragma once

#include <QtCore/QString>

#include <memory>

#include "kestova/state/container.hpp"

namespace kestova::playback {

class WebSearch {
public:
    virtual ~WebSearch() = default;
    // Goes to the browser and opens `address` there as soon as the browser can take it.
    virtual void open(const QString& address) = 0;
};

extern const state::Provider<std::shared_ptr<WebSearch>> webSearchProvider;

}  // namespace kestova::playback
