// A private temporary folder per test, removed afterwards.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kestova::storage::testing {

class TempFolder {
public:
    // mkdtemp overwrites the trailing X characters in place, so the template has to be a writable
    // string. On failure the process aborts, because an empty path_ would send test files
    // elsewhere.
    TempFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kv-storage-XXXXXX").string();
        char* made = mkdtemp(tmpl.data());
        if (!made) std::abort();
        path_ = made;
    }
    ~TempFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A file that can't be opened gives an empty string, just like an empty file.
inline std::string read_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace kestova::storage::testing
