// The media tools prompt of an analysis that needs tools: which tools are missing, the size of
// their download, and each tool's line while the core installs them.
//
// Pure; the progress map is the downloads state's (tool name → bytes done, bytes in all, 0 when
// not known).
#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/core_client/client_rules.hpp"
#include "kestova/l10n/l10n.hpp"

namespace kestova::downloads {

using ToolProgress = ui::DownloadsMirror::Tools;  // by tool name

std::vector<api::ToolStatus> missing_tools(const std::vector<api::ToolStatus>& tools);
uint64_t missing_size(const std::vector<api::ToolStatus>& tools);

// The size column of a tool's line: "done of all" once progress arrived, else its download size
// (nothing for a tool without one).
QString tool_size_text(const l10n::L10n& texts, const api::ToolStatus& tool, const ToolProgress& progress);
// The bar of a tool's line: done / all when progress with a known total arrived, else 0.
double tool_fraction(const api::ToolStatus& tool, const ToolProgress& progress);
// "name  version · licence" parts: the caption after the name; an empty part is left out.
QString tool_caption(const api::ToolStatus& tool);
// The primary button: "Downloading…" while installing, else "Download tools · <size>".
QString tools_button_label(const l10n::L10n& texts, const std::vector<api::ToolStatus>& tools, bool installing);

}  // namespace kestova::downloads
