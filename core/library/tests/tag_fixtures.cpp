/*
 * Puts chosen tags into test files through TagLib, reads them back, and takes ID3v2 tags apart
 * byte by byte. set_tag_values and tag_values use the property map, while the two write functions
 * strip an MP3 and save a single kind of tag. id3v2_frames works without TagLib, so it shows the
 * version and frames as stored. The TagLib helpers that write throw when a file cannot be opened
 * or saved, so a broken fixture stops the test early.
 */
#include "tag_fixtures.hpp"

#include <stdexcept>

#include <taglib/fileref.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>

#include "media_fixtures.hpp"

namespace kestova::library::testing {

namespace fs = std::filesystem;

namespace {

// Without the explicit encoding TagLib takes the bytes for Latin-1, and "Ä" would become two
// characters.
TagLib::String utf8(const std::string& s) { return TagLib::String(s, TagLib::String::UTF8); }

TagLib::FileRef open(const fs::path& file) {
    TagLib::FileRef ref(file.c_str());
    if (ref.isNull()) throw std::runtime_error("TagLib cannot open " + file.string());
    return ref;
}

}  // namespace

void set_tag_values(const fs::path& file, const TagValues& values) {
    TagLib::FileRef ref = open(file);
    // setProperties takes the complete set, so the map starts from the file's present keys.
    TagLib::PropertyMap map = ref.file()->properties();
    for (const auto& [key, list] : values) {
        TagLib::StringList items;
        for (const auto& v : list) items.append(utf8(v));
        map.replace(utf8(key), items);
    }
    ref.file()->setProperties(map);
    if (!ref.save()) throw std::runtime_error("TagLib cannot save " + file.string());
}

TagValues tag_values(const fs::path& file) {
    TagValues out;
    // properties() returns a map by value, so it outlives the temporary FileRef.
    for (const auto& [key, list] : open(file).file()->properties()) {
        auto& values = out[key.to8Bit(true)];
        for (const auto& v : list) values.push_back(v.to8Bit(true));
    }
    return out;
}

void write_id3v23(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& frames) {
    TagLib::MPEG::File mp3(file.c_str());
    if (!mp3.isValid()) throw std::runtime_error("not an MP3: " + file.string());
    mp3.strip(TagLib::MPEG::File::AllTags);
    TagLib::ID3v2::Tag* tag = mp3.ID3v2Tag(true);
    for (const auto& [id, text] : frames) {
        auto* frame = new TagLib::ID3v2::TextIdentificationFrame(TagLib::ByteVector(id.c_str()), TagLib::String::Latin1);
        frame->setText(utf8(text));
        // The tag takes ownership of the frame, so it is not deleted here.
        tag->addFrame(frame);
    }
    // The version is given because TagLib saves 2.4 by default.
    if (!mp3.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v3))
        throw std::runtime_error("TagLib cannot save " + file.string());
}

void write_id3v1(const fs::path& file, const std::string& title, const std::string& artist) {
    TagLib::MPEG::File mp3(file.c_str());
    if (!mp3.isValid()) throw std::runtime_error("not an MP3: " + file.string());
    mp3.strip(TagLib::MPEG::File::AllTags);
    TagLib::ID3v1::Tag* tag = mp3.ID3v1Tag(true);
    tag->setTitle(utf8(title));
    tag->setArtist(utf8(artist));
    if (!mp3.save(TagLib::MPEG::File::ID3v1, TagLib::File::StripOthers))
        throw std::runtime_error("TagLib cannot save " + file.string());
}

Id3v2Frames id3v2_frames(const fs::path& file) {
    const std::string bytes = file_bytes(file);
    Id3v2Frames out;
    if (bytes.size() < 10 || bytes.compare(0, 3, "ID3") != 0) return out;
    auto byte = [&](std::size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])); };
    // Seven bits per byte: 00 00 02 01 is 2 * 128 + 1 = 257, where plain gives 513.
    auto syncsafe = [&](std::size_t i) { return byte(i) << 21 | byte(i + 1) << 14 | byte(i + 2) << 7 | byte(i + 3); };
    auto plain = [&](std::size_t i) { return byte(i) << 24 | byte(i + 1) << 16 | byte(i + 2) << 8 | byte(i + 3); };
    out.version = static_cast<int>(byte(3));
    const std::size_t end = std::min<std::size_t>(bytes.size(), 10 + syncsafe(6));
    std::size_t at = 10;
    // A zero byte in place of a frame id marks the padding.
    while (at + 10 <= end && bytes[at] != '\0') {
        // Frame sizes are syncsafe from 2.4 on and plain before.
        const std::size_t size = out.version >= 4 ? syncsafe(at + 4) : plain(at + 4);
        if (at + 10 + size > end) break;
        out.frames[bytes.substr(at, 4)] = bytes.substr(at, 10 + size);
        at += 10 + size;
    }
    return out;
}

}  // namespace kestova::library::testing
