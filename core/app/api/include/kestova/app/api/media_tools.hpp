// The process-wide converter queue behind the converter calls, wired to the downloads service's
// FFmpeg, the indexer's runtime and prober, the download settings and the converter's stream.
// Created on first use and never destroyed (its workers may run while the process exits).
#pragma once

#include "kestova/converter/converter_queue.hpp"

namespace kestova::app::api {

converter::ConverterQueue& converter_queue();

// Whether a conversion run is under way (the update installation refuses then).
bool converter_is_running();

}  // namespace kestova::app::api
