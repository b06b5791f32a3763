/*
 * Rules for the prompt that offers to download missing tools: which are missing, how much they
 * weigh, and how each download is progressing. Progress is looked up by tool name, and a tool
 * without an entry there counts as not started. The button label sums the missing sizes through
 * missing_size, so it covers the same tools that missing_tools returns.
 */
#include "kestova/downloads/tools_prompt_rules.hpp"

#include <algorithm>

#include "kestova/downloads/analysis_rules.hpp"


namespace kestova::downloads {

using l10n::Text;

// Keeps the input order and returns copies, so the result does not depend on the list passed in.
std::vector<api::ToolStatus> missing_tools(const std::vector<api::ToolStatus>& tools) {
    std::vector<api::ToolStatus> out;
    std::copy_if(tools.begin(), tools.end(), std::back_inserter(out), [](const auto& t) { return !t.installed; });
    return out;
}

uint64_t missing_size(const std::vector<api::ToolStatus>& tools) {
    uint64_t total = 0;
    for (const auto& t : tools)
        if (!t.installed) total += t.sizeBytes;
    return total;
}

// A progress entry takes precedence over the tool's own size: once one exists, the text shows the
// downloaded and total bytes from it.
QString tool_size_text(const l10n::L10n& texts, const api::ToolStatus& tool, const ToolProgress& progress) {
    auto it = progress.find(tool.name);
    // No size: a tool this build has no copy of, with nothing to download.
    if (it == progress.end()) return tool.sizeBytes ? bytes(texts, static_cast<int64_t>(tool.sizeBytes)) : QString();
    const std::string done = bytes(texts, it->second.downloaded).toStdString();
    const std::string all = bytes(texts, it->second.total).toStdString();
    return QString::fromStdString(l10n::fill(texts.text(Text::getToolsProgress), {{"done", done}, {"all", all}}));
}

// Gives a value from 0 to 1: 30 of 120 bytes is 0.25. A total of zero or less returns 0 before the
// division, and a count beyond the total is held at 1.
double tool_fraction(const api::ToolStatus& tool, const ToolProgress& progress) {
    auto it = progress.find(tool.name);
    if (it == progress.end() || it->second.total <= 0) return 0;
    return std::clamp(static_cast<double>(it->second.downloaded) / static_cast<double>(it->second.total), 0.0, 1.0);
}

// Empty parts are skipped, so a tool with only a license shows no stray dot.
QString tool_caption(const api::ToolStatus& tool) {
    QStringList parts;
    for (const std::string& part : {tool.version, tool.license})
        if (!part.empty()) parts << QString::fromStdString(part);
    return parts.join(QStringLiteral(" · "));
}

// While installing, the label is a fixed text and the sizes are not consulted.
QString tools_button_label(const l10n::L10n& texts, const std::vector<api::ToolStatus>& tools, bool installing) {
    if (installing) {
        const std::string_view s = texts.text(Text::getToolsDownloading);
        return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    }
    const std::string size = bytes(texts, static_cast<int64_t>(missing_size(tools))).toStdString();
    return QString::fromStdString(l10n::fill(texts.text(Text::getToolsDownload), {{"size", size}}));
}

}  // namespace kestova::downloads
