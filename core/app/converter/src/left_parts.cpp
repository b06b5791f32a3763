#include "kestova/converter/left_parts.hpp"

#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

namespace kestova::converter {

namespace fs = std::filesystem;

namespace {

std::mutex notes_mutex;
std::optional<fs::path> notes_folder;

bool is_job_id(const std::string& id) {
    // "c<digits>-<digits>"
    if (id.size() < 4 || id[0] != 'c') return false;
    const auto dash = id.find('-');
    if (dash == std::string::npos || dash < 2 || dash + 1 == id.size()) return false;
    for (std::size_t i = 1; i < id.size(); ++i) {
        if (i == dash) continue;
        if (id[i] < '0' || id[i] > '9') return false;
    }
    return true;
}

std::vector<std::string> split_nul(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\0') continue;
        fields.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    return fields;
}

// Removes what one noted run left; the temporary only under the name that run gave it.
void clean_up_note(const fs::path& note) {
    const std::string id = note.filename().string();
    std::ifstream in(note, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto fields = split_nul(text);
    std::error_code ec;
    if (fields.size() == 5) {
        const fs::path temporary = fields[0];
        const std::string hidden = "." + id + ".part.";
        if (temporary.is_absolute() && temporary.filename().string().rfind(hidden, 0) == 0) fs::remove_all(temporary, ec);
        ClaimedOutput claim;
        claim.path = fields[1];
        claim.folder = fields[2] == "1";
        try {
            claim.device = std::stoull(fields[3]);
            claim.inode = std::stoull(fields[4]);
            if (claim.path.is_absolute()) release_claim(claim);
        } catch (const std::exception&) {
        }
    }
    fs::remove(note, ec);
}

}  // namespace

std::size_t set_running_parts_folder(const fs::path& folder) {
    std::lock_guard lock(notes_mutex);
    notes_folder = folder;
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::size_t cleaned = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!is_job_id(it->path().filename().string()) || !it->is_regular_file()) continue;
        clean_up_note(it->path());
        ++cleaned;
    }
    return cleaned;
}

void note_running_parts(const std::string& job_id, const fs::path& temporary, const ClaimedOutput& claim) {
    std::lock_guard lock(notes_mutex);
    if (!notes_folder || !is_job_id(job_id)) return;
    std::string text = temporary.string();
    text += '\0';
    text += claim.path.string();
    text += '\0';
    text += claim.folder ? "1" : "0";
    text += '\0';
    text += std::to_string(claim.device);
    text += '\0';
    text += std::to_string(claim.inode);
    text += '\0';
    std::ofstream(*notes_folder / job_id, std::ios::binary | std::ios::trunc) << text;
}

void forget_running_parts(const std::string& job_id) {
    std::lock_guard lock(notes_mutex);
    if (!notes_folder || !is_job_id(job_id)) return;
    std::error_code ec;
    fs::remove(*notes_folder / job_id, ec);
}

}  // namespace kestova::converter
