// The getEvents stream: the event pump that turns the manager's task events into `GetEvent`
// records on the download events sink, and the views of task and history rows the downloads
// calls answer.
//
// Every task event gives exactly one stream event, in channel order. A task that finishes with a
// file becomes a library row on its completion path (the manager's completion hook: tombstone
// removed, the picture its source left copied as the row's thumbnail, the indexer woken) before
// its completed state is published, so that the library already holds the item when the UI
// learns of the completion and no dropped event can lose it; a failed insertion is not reported.
// The service's start adds the completed tasks whose file is not yet a row (a core killed between
// the two, or an insertion that failed), unless the user removed that path from the library.
//
// Loss: the manager's channel holds 256 events; a sender that finds it full waits for room, so no
// event is lost while the manager runs (its shutdown drops the sends still waiting; the rows stay
// right). Events posted while no sink is registered are lost. The UI reads getTasks again when an
// event names a task it does not know; the task list is always complete there.
//
// Threads: the pump is one coroutine on the service's runtime; the library insertion runs on the
// blocking threads, under the Library's lock for one statement at a time. Posting holds the sink
// slot's lock for the encoding and the post, from any thread.
#pragma once

#include <memory>

#include "kestova/api/records.hpp"
#include "kestova/download/download_manager.hpp"
#include "kestova/storage/records.hpp"

namespace kestova::downloads {

class DownloadsService;

api::TaskInfo task_view(const storage::TaskRecord& task);
api::HistoryInfo history_view(const storage::HistoryRecord& row);
// The stream event of one task event.
api::GetEvent download_event(const download::TaskEvent& event);

// Encodes and posts one event on the download events sink; dropped silently without a sink.
void post_download_event(const api::GetEvent& event);

// Adds a completed task's file to the library; false when it was not added (not a media file, no
// such file, a storage failure). Blocking: call on a blocking thread.
bool add_download_to_library(DownloadsService& service, const storage::TaskRecord& task);

// Adds every completed task whose file is neither a library row nor a removed one. Blocking.
void add_unlisted_downloads(DownloadsService& service);

// Spawns the pump on the service's runtime; it holds the service until the channel is closed.
void spawn_event_pump(std::shared_ptr<DownloadsService> service, std::shared_ptr<download::TaskEventChannel> channel);

}  // namespace kestova::downloads
