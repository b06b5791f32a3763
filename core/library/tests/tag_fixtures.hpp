// Tags set and read back through TagLib itself, independently of the library's own reader and
// writer: keys with several values, full dates, ID3v2.3 tags, and the raw frames of an ID3v2 tag.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kestova::library::testing {

// Keys of a tag as TagLib names them ("ARTIST", "DATE" …), each with all its values.
using TagValues = std::map<std::string, std::vector<std::string>>;

// Sets these keys in the file's tags (each with every value given) and saves; other keys stay.
void set_tag_values(const std::filesystem::path& file, const TagValues& values);
// Every key of the file's tags as TagLib reads them.
TagValues tag_values(const std::filesystem::path& file);

// Replaces the tags of an MP3 file by an ID3v2.3 tag of these text frames, in this order.
void write_id3v23(const std::filesystem::path& file, const std::vector<std::pair<std::string, std::string>>& frames);
// Replaces the tags of an MP3 file by an ID3v1 tag with this title and artist.
void write_id3v1(const std::filesystem::path& file, const std::string& title, const std::string& artist);

// The ID3v2 tag at the start of a file, as its bytes say: the major version and each frame's
// whole bytes (header and body) by frame id; version 0 when the file starts with no tag.
struct Id3v2Frames {
    int version = 0;
    std::map<std::string, std::string> frames;
};
Id3v2Frames id3v2_frames(const std::filesystem::path& file);

}  // namespace kestova::library::testing
