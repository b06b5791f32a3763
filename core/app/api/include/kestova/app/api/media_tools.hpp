// The media tools. The process-wide converter queue behind the converter calls, wired to the downloads service's
// FFmpeg, the indexer's runtime and prober, the download settings and the converter's stream.
// Created on first use and never destroyed (its workers may run while the process exits).
#pragma once

#include "kestova/converter/converter_queue.hpp"
#include "kestova/recorder/recorder.hpp"

namespace kestova::app::api {

converter::ConverterQueue& converter_queue();

// Whether a conversion run is under way (the update installation refuses then).
bool converter_is_running();

// The process-wide recorder behind the recorder calls (the downloads service's FFmpeg, the
// indexer's library, the recorder's stream), created on first use and never destroyed.
recorder::Recorder& process_recorder();

// Shutdown: a recording no call is working on is ended at once (its folder stays on disk) and the
// recorder goes back to idle; when a recorder call holds it, nothing happens.
void end_recording_job();

}  // namespace kestova::app::api
