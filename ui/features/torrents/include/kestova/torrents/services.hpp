// What the torrents screen takes from its neighbours: the wait for the start of the core
// services, the downloads side's size and time formats, and the file manager.
#pragma once

#include <QtCore/QString>
#include <qcoro/qcorotask.h>

#include <cstdint>

#include "kestova/core_client/client_rules.hpp"
#include "kestova/state/container.hpp"
#include "kestova/torrents/torrent_rules.hpp"

namespace kestova::torrents {

// Completes once the start of the indexer and the downloads service has been attempted; never fails.
QCoro::Task<void> services_started(state::Container& container);
// Sizes and times left as the downloads screens write them, in the interface's language.
CardFormat card_format();
// Opens a torrent's folder in the file manager; a failure is not reported.
void open_folder(state::Container& container, const QString& folder);

}  // namespace kestova::torrents
