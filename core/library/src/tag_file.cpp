// The file half of tags, on TagLib. TagLib stays inside this file.
#include <kestova/library/tags.hpp>

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <taglib/aifffile.h>
#include <taglib/apetag.h>
#include <taglib/asftag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include "text.hpp"

namespace kestova::library {
namespace {

namespace fs = std::filesystem;
using TagLib::AudioProperties;

// One opened media file. Formats the writer knows are built by extension, so the temporary
// file of a write (whose name ends in ".kestova-tags.tmp") opens as its original would.
struct OpenedFile {
    TagLib::FileRef ref;  // other formats, found by TagLib itself
    std::unique_ptr<TagLib::File> own;
    TagLib::File* file{};
};

template <class F>
std::unique_ptr<TagLib::File> make(const fs::path& path) {
    return std::make_unique<F>(path.c_str(), true, AudioProperties::Fast);
}

// A file opens only as audio with a positive length: TagLib accepts a file that merely has an
// audio extension and reports a length of 0 for it.
bool usable(TagLib::File* file) {
    if (file == nullptr || !file->isValid()) return false;
    const AudioProperties* props = file->audioProperties();
    return props != nullptr && props->lengthInMilliseconds() > 0;
}

std::optional<OpenedFile> open_media(const fs::path& path, std::string_view ext) {
    using Maker = std::unique_ptr<TagLib::File> (*)(const fs::path&);
    std::vector<Maker> makers;
    if (ext == "mp3" || ext == "mp2" || ext == "mpga") {
        makers = {&make<TagLib::MPEG::File>};
    } else if (ext == "flac") {
        makers = {&make<TagLib::FLAC::File>};
    } else if (ext == "ogg" || ext == "oga" || ext == "opus") {
        // One extension, several codecs: try each Ogg flavour.
        makers = {&make<TagLib::Ogg::Vorbis::File>, &make<TagLib::Ogg::Opus::File>,
                  &make<TagLib::Ogg::FLAC::File>, &make<TagLib::Ogg::Speex::File>};
        if (ext == "opus") std::swap(makers[0], makers[1]);
    } else if (ext == "m4a" || ext == "m4b" || ext == "mp4" || ext == "m4v" || ext == "mov") {
        makers = {&make<TagLib::MP4::File>};
    } else if (ext == "wav") {
        makers = {&make<TagLib::RIFF::WAV::File>};
    } else if (ext == "aiff" || ext == "aif" || ext == "aifc") {
        makers = {&make<TagLib::RIFF::AIFF::File>};
    }
    for (Maker m : makers) {
        OpenedFile opened;
        opened.own = m(path);
        if (usable(opened.own.get())) {
            opened.file = opened.own.get();
            return opened;
        }
    }
    if (!makers.empty()) return std::nullopt;
    OpenedFile opened;
    opened.ref = TagLib::FileRef(path.c_str(), true, AudioProperties::Fast);
    if (opened.ref.isNull() || !usable(opened.ref.file())) return std::nullopt;
    opened.file = opened.ref.file();
    return opened;
}

std::string extension_of(const fs::path& path) {
    std::string ext = path.extension().string();
    return ext.empty() ? ext : detail::ascii_lower(std::string_view(ext).substr(1));
}

// The tag each writable format writes by default; created when the file has none.
struct PrimaryTag {
    TagLib::Tag* tag{};
    bool on_disk{};  // the file had it before
};

PrimaryTag primary_tag_for_write(TagLib::File* f) {
    if (auto* m = dynamic_cast<TagLib::MPEG::File*>(f)) return {m->ID3v2Tag(true), m->hasID3v2Tag()};
    if (auto* fl = dynamic_cast<TagLib::FLAC::File*>(f)) return {fl->xiphComment(true), fl->hasXiphComment()};
    if (auto* o = dynamic_cast<TagLib::Ogg::File*>(f)) return {o->tag(), true};  // always has its comment
    if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(f)) return {mp4->tag(), mp4->hasMP4Tag()};
    if (auto* w = dynamic_cast<TagLib::RIFF::WAV::File*>(f)) return {w->ID3v2Tag(), w->hasID3v2Tag()};
    if (auto* a = dynamic_cast<TagLib::RIFF::AIFF::File*>(f)) return {a->tag(), a->hasID3v2Tag()};
    return {};
}

// The tags present in the file, the primary one first.
std::vector<TagLib::Tag*> present_tags(TagLib::File* f) {
    std::vector<TagLib::Tag*> tags;
    auto add = [&](bool present, TagLib::Tag* tag) {
        if (present && tag != nullptr) tags.push_back(tag);
    };
    if (auto* m = dynamic_cast<TagLib::MPEG::File*>(f)) {
        add(m->hasID3v2Tag(), m->ID3v2Tag());
        add(m->hasAPETag(), m->APETag());
        add(m->hasID3v1Tag(), m->ID3v1Tag());
    } else if (auto* fl = dynamic_cast<TagLib::FLAC::File*>(f)) {
        add(fl->hasXiphComment(), fl->xiphComment());
        add(fl->hasID3v2Tag(), fl->ID3v2Tag());
        add(fl->hasID3v1Tag(), fl->ID3v1Tag());
    } else if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(f)) {
        add(mp4->hasMP4Tag(), mp4->tag());
    } else if (auto* w = dynamic_cast<TagLib::RIFF::WAV::File*>(f)) {
        add(w->hasID3v2Tag(), w->ID3v2Tag());
        add(w->hasInfoTag(), w->InfoTag());
    } else if (auto* a = dynamic_cast<TagLib::RIFF::AIFF::File*>(f)) {
        add(a->hasID3v2Tag(), a->tag());
    } else {
        add(true, f->tag());
    }
    return tags;
}

// Tag::properties() is not virtual in TagLib 1.x: reach each type's own.
TagLib::PropertyMap properties_of(const TagLib::Tag* t) {
    if (auto* x = dynamic_cast<const TagLib::ID3v2::Tag*>(t)) return x->properties();
    if (auto* x = dynamic_cast<const TagLib::Ogg::XiphComment*>(t)) return x->properties();
    if (auto* x = dynamic_cast<const TagLib::MP4::Tag*>(t)) return x->properties();
    if (auto* x = dynamic_cast<const TagLib::APE::Tag*>(t)) return x->properties();
    if (auto* x = dynamic_cast<const TagLib::ASF::Tag*>(t)) return x->properties();
    return t->properties();
}

void set_properties(TagLib::Tag* t, const TagLib::PropertyMap& map) {
    if (auto* x = dynamic_cast<TagLib::ID3v2::Tag*>(t)) x->setProperties(map);
    else if (auto* x = dynamic_cast<TagLib::Ogg::XiphComment*>(t)) x->setProperties(map);
    else if (auto* x = dynamic_cast<TagLib::MP4::Tag*>(t)) x->setProperties(map);
    else t->setProperties(map);
}

TagLib::String utf8(const std::string& text) { return TagLib::String(text, TagLib::String::UTF8); }

std::optional<std::string> first_value(const TagLib::PropertyMap& map, const char* key) {
    auto it = map.find(key);
    if (it == map.end() || it->second.isEmpty()) return std::nullopt;
    return it->second.front().to8Bit(true);
}

TagFields fields_of(const TagLib::PropertyMap& map) {
    TagFields f;
    f.title = first_value(map, "TITLE");
    f.artist = first_value(map, "ARTIST");
    f.album = first_value(map, "ALBUM");
    f.album_artist = first_value(map, "ALBUMARTIST");
    f.genre = first_value(map, "GENRE");
    f.comment = first_value(map, "COMMENT");
    f.lyrics = first_value(map, "LYRICS");
    f.year = detail::tag_year(first_value(map, "DATE"));
    if (!f.year) f.year = detail::tag_year(first_value(map, "YEAR"));
    f.track_number = detail::tag_number(first_value(map, "TRACKNUMBER"));
    f.disc_number = detail::tag_number(first_value(map, "DISCNUMBER"));
    return f;
}

void put(TagLib::PropertyMap& map, const char* key, const std::optional<std::string>& value) {
    if (value)
        map.replace(key, TagLib::StringList(utf8(*value)));
    else
        map.erase(key);
}

// Writes a number item, keeping a total the item carried ("3/12" stays "n/12").
void put_number(TagLib::PropertyMap& map, const char* key, std::optional<uint32_t> value) {
    if (!value) {
        map.erase(key);
        return;
    }
    std::string text = std::to_string(*value);
    if (auto old = first_value(map, key)) {
        auto slash = old->find('/');
        if (slash != std::string::npos && slash + 1 < old->size()) text += old->substr(slash);
    }
    map.replace(key, TagLib::StringList(utf8(text)));
}

// Sets the keys of the fields that differ from `stored`. A field equal to it keeps its key as the
// file has it: the row holds only a key's first value and a date's year, so writing it back would
// drop a second artist or cut "2010-10-11" to "2010".
void apply_fields(TagLib::PropertyMap& map, const TagFields& f, const std::optional<TagFields>& stored) {
    auto changed = [&](auto member) { return !stored || f.*member != (*stored).*member; };
    if (changed(&TagFields::title)) put(map, "TITLE", f.title);
    if (changed(&TagFields::artist)) put(map, "ARTIST", f.artist);
    if (changed(&TagFields::album)) put(map, "ALBUM", f.album);
    if (changed(&TagFields::album_artist)) put(map, "ALBUMARTIST", f.album_artist);
    if (changed(&TagFields::genre)) put(map, "GENRE", f.genre);
    if (changed(&TagFields::comment)) put(map, "COMMENT", f.comment);
    if (changed(&TagFields::lyrics)) put(map, "LYRICS", f.lyrics);
    if (changed(&TagFields::year)) {
        map.erase("YEAR");
        if (f.year) {
            char date[8];
            std::snprintf(date, sizeof date, "%04d", static_cast<int>(*f.year));
            map.replace("DATE", TagLib::StringList(utf8(date)));
        } else {
            map.erase("DATE");
        }
    }
    if (changed(&TagFields::track_number)) put_number(map, "TRACKNUMBER", f.track_number);
    if (changed(&TagFields::disc_number)) put_number(map, "DISCNUMBER", f.disc_number);
}

// An ID3v2.3 tag is saved as 2.3 again, so that its frames keep their types (TYER and TDAT do
// not become TDRC); any other tag, and a new one, is saved as 2.4.
TagLib::ID3v2::Version id3v2_version_of(const TagLib::ID3v2::Tag* tag) {
    return tag != nullptr && tag->header()->majorVersion() == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4;
}

// Saves every tag the file has. MP3 keeps its other tags as they are instead of copying
// fields between ID3v1 and ID3v2, which would bring a removed field back from the other tag.
bool save_file(TagLib::File* f) {
    if (auto* m = dynamic_cast<TagLib::MPEG::File*>(f))
        return m->save(TagLib::MPEG::File::AllTags, TagLib::File::StripNone, id3v2_version_of(m->ID3v2Tag()),
                       TagLib::File::DoNotDuplicate);
    if (auto* w = dynamic_cast<TagLib::RIFF::WAV::File*>(f))
        return w->save(TagLib::RIFF::WAV::File::AllTags, TagLib::File::StripNone, id3v2_version_of(w->ID3v2Tag()));
    if (auto* a = dynamic_cast<TagLib::RIFF::AIFF::File*>(f)) return a->save(id3v2_version_of(a->tag()));
    return f->save();
}

std::optional<double> tempo_of(const std::string& raw) {
    std::string text(detail::trim_unicode(raw));
    for (char& c : text)
        if (c == ',') c = '.';
    std::string_view v(text);
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty() || v.front() == '+' || v.front() == '-') return std::nullopt;
    double value{};
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    if (ec != std::errc{} || end != v.data() + v.size()) return std::nullopt;
    if (value >= 30.0 && value <= 300.0) return value;
    return std::nullopt;
}

std::string mp4_mime(TagLib::MP4::CoverArt::Format format) {
    switch (format) {
    case TagLib::MP4::CoverArt::JPEG:
        return "image/jpeg";
    case TagLib::MP4::CoverArt::PNG:
        return "image/png";
    case TagLib::MP4::CoverArt::BMP:
        return "image/bmp";
    case TagLib::MP4::CoverArt::GIF:
        return "image/gif";
    default:
        return {};
    }
}

EmbeddedPicture picture_of(const TagLib::String& mime, const TagLib::ByteVector& data) {
    EmbeddedPicture p;
    p.mime_type = mime.to8Bit(true);
    p.data.assign(data.begin(), data.end());
    return p;
}

std::optional<EmbeddedPicture> pick_flac_picture(const TagLib::List<TagLib::FLAC::Picture*>& list) {
    const TagLib::FLAC::Picture* chosen = nullptr;
    for (const auto* p : list) {
        if (p->data().isEmpty()) continue;
        if (chosen == nullptr || (p->type() == TagLib::FLAC::Picture::FrontCover &&
                                  chosen->type() != TagLib::FLAC::Picture::FrontCover))
            chosen = p;
    }
    if (chosen == nullptr) return std::nullopt;
    return picture_of(chosen->mimeType(), chosen->data());
}

std::optional<EmbeddedPicture> picture_in_tag(TagLib::Tag* tag) {
    if (auto* id3 = dynamic_cast<TagLib::ID3v2::Tag*>(tag)) {
        const TagLib::ID3v2::AttachedPictureFrame* chosen = nullptr;
        for (auto* frame : id3->frameList("APIC")) {
            auto* apic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
            if (apic == nullptr || apic->picture().isEmpty()) continue;
            if (chosen == nullptr ||
                (apic->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover &&
                 chosen->type() != TagLib::ID3v2::AttachedPictureFrame::FrontCover))
                chosen = apic;
        }
        if (chosen != nullptr) return picture_of(chosen->mimeType(), chosen->picture());
    } else if (auto* xiph = dynamic_cast<TagLib::Ogg::XiphComment*>(tag)) {
        if (auto p = pick_flac_picture(xiph->pictureList())) return p;
    } else if (auto* mp4 = dynamic_cast<TagLib::MP4::Tag*>(tag)) {
        if (mp4->contains("covr")) {
            for (const auto& art : mp4->item("covr").toCoverArtList()) {
                if (art.data().isEmpty()) continue;
                EmbeddedPicture p;
                p.mime_type = mp4_mime(art.format());
                p.data.assign(art.data().begin(), art.data().end());
                return p;
            }
        }
    }
    return std::nullopt;
}

// --- writing ------------------------------------------------------------------------------------

std::string system_text(int err) { return std::strerror(err); }

TagError write_error(std::string detail) {
    return {TagFailure::write, "The tags could not be written: " + std::move(detail)};
}

struct Fd {
    int fd{-1};
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    int release() { return std::exchange(fd, -1); }
};

// Copies `source` into a new `target` created exclusively (never through a link planted at
// its name) with the source's permission bits and, where allowed, its owner.
tl::expected<void, std::string> copy_exclusive(const fs::path& source, const fs::path& target,
                                               const struct stat& st) {
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.fd < 0) return tl::unexpected(system_text(errno));
    if (::unlink(target.c_str()) != 0 && errno != ENOENT) return tl::unexpected(system_text(errno));
    Fd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.fd < 0) return tl::unexpected(system_text(errno));
    off_t left = st.st_size;
    while (left > 0) {
        ssize_t n = ::sendfile(out.fd, in.fd, nullptr, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return tl::unexpected(n < 0 ? system_text(errno) : std::string("short copy"));
        left -= n;
    }
    if (::fchown(out.fd, st.st_uid, st.st_gid) != 0) {
        // Not allowed for other users' files; the file then belongs to the writer.
    }
    if (::fchmod(out.fd, st.st_mode & 07777) != 0) return tl::unexpected(system_text(errno));
    if (::close(out.release()) != 0) return tl::unexpected(system_text(errno));
    return {};
}

tl::expected<void, std::string> flush_to_disk(const fs::path& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.fd < 0 || ::fsync(fd.fd) != 0) return tl::unexpected(system_text(errno));
    return {};
}

void flush_folder(const fs::path& folder) {
    Fd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.fd >= 0) ::fsync(fd.fd);
}

// The temporary files of the tag writes in progress in this process (lexically normal paths, with
// a count: two writes of one file share its temporary name).
struct WritesInProgress {
    std::mutex mutex;
    std::map<std::string, int> temps;
};

// Never destroyed: a write may run on a thread that outlives the process's static objects.
WritesInProgress& writes_in_progress() {
    static auto* w = new WritesInProgress;
    return *w;
}

std::string registry_key(const fs::path& temp) { return temp.lexically_normal().native(); }

// Registers a write's temporary file for the guard's life, before the file is created.
class WriteInProgress {
public:
    explicit WriteInProgress(const fs::path& temp) : key_(registry_key(temp)) {
        std::lock_guard<std::mutex> hold(writes_in_progress().mutex);
        ++writes_in_progress().temps[key_];
    }
    ~WriteInProgress() {
        std::lock_guard<std::mutex> hold(writes_in_progress().mutex);
        auto& temps = writes_in_progress().temps;
        if (auto it = temps.find(key_); it != temps.end() && --it->second == 0) temps.erase(it);
    }
    WriteInProgress(const WriteInProgress&) = delete;
    WriteInProgress& operator=(const WriteInProgress&) = delete;

private:
    std::string key_;
};

tl::expected<void, TagError> write_into_copy(const fs::path& temp, const std::string& ext,
                                             const TagFields& fields, const std::optional<TagFields>& stored) {
    auto opened = open_media(temp, ext);
    if (!opened) return tl::unexpected(TagError{TagFailure::read, "The file could not be read: not a readable audio file"});
    const PrimaryTag primary = primary_tag_for_write(opened->file);
    if (primary.tag == nullptr)
        return tl::unexpected(TagError{TagFailure::unsupported, "Tags cannot be written to this file type."});
    TagLib::PropertyMap map = properties_of(primary.tag);
    // A new primary tag has no keys to keep: the row's tags came from another tag of the file (an
    // MP3's ID3v1, say), and the new one gets every field.
    apply_fields(map, fields, primary.on_disk ? stored : std::nullopt);
    set_properties(primary.tag, map);
    if (opened->file->readOnly()) return tl::unexpected(write_error("the file is read-only"));
    if (!save_file(opened->file)) return tl::unexpected(write_error("the tag writer failed"));
    return {};
}

}  // namespace

TagsAndLength read_tags_and_length(const fs::path& path) {
    auto opened = open_media(path, extension_of(path));
    if (!opened) return {};
    TagsAndLength out;
    out.length_secs = opened->file->audioProperties()->lengthInMilliseconds() / 1000.0;  // positive: usable()
    auto tags = present_tags(opened->file);
    if (tags.empty()) return out;
    TagFields fields = clamp_tag_fields(fields_of(properties_of(tags.front())));
    if (!fields.empty()) out.tags = std::move(fields);
    return out;
}

std::optional<TagFields> read_tags(const fs::path& path) { return read_tags_and_length(path).tags; }

std::optional<double> read_bpm(const fs::path& path) {
    auto opened = open_media(path, extension_of(path));
    if (!opened) return std::nullopt;
    for (TagLib::Tag* tag : present_tags(opened->file)) {
        // TagLib lists the general and the whole-number tempo items under this one key.
        TagLib::PropertyMap map = properties_of(tag);
        auto it = map.find("BPM");
        if (it == map.end()) continue;
        for (const auto& value : it->second)
            if (auto bpm = tempo_of(value.to8Bit(true))) return bpm;
    }
    return std::nullopt;
}

std::optional<EmbeddedPicture> read_embedded_picture(const fs::path& path) {
    auto opened = open_media(path, extension_of(path));
    if (!opened) return std::nullopt;
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(opened->file))
        if (auto p = pick_flac_picture(flac->pictureList())) return p;
    for (TagLib::Tag* tag : present_tags(opened->file))
        if (auto p = picture_in_tag(tag)) return p;
    return std::nullopt;
}

tl::expected<void, TagError> write_tags(const fs::path& path, const TagFields& fields,
                                        const std::optional<TagFields>& stored) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return tl::unexpected(TagError{TagFailure::missing, "the file is no longer on disk"});
    if (!is_taggable_audio(path))
        return tl::unexpected(TagError{TagFailure::unsupported, "Tags cannot be written to this file type."});
    const TagFields clamped = clamp_tag_fields(fields);
    if (stored && clamped == *stored) return {};  // nothing to change in the file
    const fs::path temp = tag_temp_path(path);
    const WriteInProgress in_progress(temp);

    auto drop_temp = [&] { ::unlink(temp.c_str()); };
    if (auto copied = copy_exclusive(path, temp, st); !copied) {
        drop_temp();
        return tl::unexpected(write_error(copied.error()));
    }
    if (auto written = write_into_copy(temp, extension_of(path), clamped, stored); !written) {
        drop_temp();
        return tl::unexpected(written.error());
    }
    if (auto flushed = flush_to_disk(temp); !flushed) {
        drop_temp();
        return tl::unexpected(write_error(flushed.error()));
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        drop_temp();
        return tl::unexpected(write_error(system_text(err)));
    }
    flush_folder(path.parent_path());
    return {};
}

bool remove_stale_tag_temp(const fs::path& temp, std::chrono::system_clock::time_point now) {
    std::lock_guard<std::mutex> hold(writes_in_progress().mutex);
    if (writes_in_progress().temps.contains(registry_key(temp))) return false;
    struct stat st {};
    if (::lstat(temp.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const auto modified = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::seconds(st.st_mtim.tv_sec) +
                                                                        std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    if (now - modified <= kStaleTagTempAge) return false;
    return ::unlink(temp.c_str()) == 0;
}

}  // namespace kestova::library
