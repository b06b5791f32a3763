#include "kestova/torrent/name_encoding.hpp"

#include <iterator>
#include <memory>
#include <utility>

#include <unicode/ucnv.h>
#include <unicode/uchar.h>
#include <unicode/ucsdet.h>
#include <unicode/uscript.h>
#include <unicode/ustring.h>

#include <kestova/common/text.hpp>

namespace kestova::torrent {

void EncodingGuess::feed(std::string_view raw) {
    all_utf8_ = all_utf8_ && text::valid_utf8(raw);
    names_.emplace_back(raw);
}

namespace {

// The legacy code pages most often met in old torrents, tried after the detector's guesses.
constexpr const char* kCommonEncodings[] = {"windows-1252", "windows-1251", "windows-1250", "KOI8-R",
                                            "Shift_JIS",    "GB18030",      "Big5",         "EUC-KR"};

// Han, kana and Hangul mix within Japanese and Korean words: one group.
UScriptCode script_group(UChar32 c) {
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(c, &status);
    switch (script) {
        case USCRIPT_HAN: case USCRIPT_HIRAGANA: case USCRIPT_KATAKANA: case USCRIPT_HANGUL:
            return USCRIPT_HAN;
        default:
            return script;
    }
}

// How plausible a decoded name is as words: ASCII is neutral; letters of a script other than
// Latin gain; accented Latin letters, symbols and controls lose, and so do a change of script or
// a lower-case letter followed by a capital within a word.
int plausibility(std::string_view text) {
    int score = 0;
    UScriptCode previous_script = USCRIPT_INVALID_CODE;
    bool previous_lower = false;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<UChar32>(text::next_scalar(text, i));
        if (!u_isalpha(c)) {
            previous_script = USCRIPT_INVALID_CODE;
            previous_lower = false;
            if (c >= 0x80 && !u_isdigit(c) && !u_isUWhiteSpace(c)) score -= 3;
            continue;
        }
        const UScriptCode script = script_group(c);
        if (c >= 0x80) score += script == USCRIPT_LATIN ? -1 : 1;
        if (previous_script != USCRIPT_INVALID_CODE && script != previous_script) score -= 3;
        if (previous_lower && u_isupper(c)) score -= 2;
        previous_script = script;
        previous_lower = u_islower(c);
    }
    return score;
}

// The converter of the last encoding this thread decoded with, reset for the next text: a
// torrent's names are many and share one encoding. Nothing when ICU does not know the name.
UConverter* converter_for(const std::string& name) {
    struct Cached {
        std::string name;
        std::unique_ptr<UConverter, decltype(&ucnv_close)> converter{nullptr, &ucnv_close};
    };
    thread_local Cached cached;
    if (!cached.converter || cached.name != name) {
        UErrorCode status = U_ZERO_ERROR;
        cached.converter.reset(ucnv_open(name.c_str(), &status));
        if (U_FAILURE(status)) cached.converter.reset();
        if (cached.converter) {
            ucnv_setToUCallBack(cached.converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
            if (U_FAILURE(status)) cached.converter.reset();
        }
        cached.name = name;
    }
    if (cached.converter) ucnv_resetToUnicode(cached.converter.get());
    return cached.converter.get();
}

}  // namespace

NameEncoding EncodingGuess::guess() const {
    if (all_utf8_) return {};
    std::vector<std::string> candidates;
    std::string joined;
    for (const std::string& name : names_) joined += name + "\n";
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, decltype(&ucsdet_close)> detector(ucsdet_open(&status), &ucsdet_close);
    if (U_SUCCESS(status)) ucsdet_setText(detector.get(), joined.data(), static_cast<int32_t>(joined.size()), &status);
    int32_t found = 0;
    const UCharsetMatch** matches = U_SUCCESS(status) ? ucsdet_detectAll(detector.get(), &found, &status) : nullptr;
    for (int32_t i = 0; U_SUCCESS(status) && i < found; ++i) {
        const char* name = ucsdet_getName(matches[i], &status);
        // Without a byte-order mark UTF-16 and UTF-32 names are not expected; UTF-8 is out already.
        if (U_SUCCESS(status) && name != nullptr && std::string_view(name).substr(0, 3) != "UTF") {
            candidates.emplace_back(name);
        }
    }
    candidates.insert(candidates.end(), std::begin(kCommonEncodings), std::end(kCommonEncodings));

    std::optional<std::pair<int, NameEncoding>> best;
    for (const std::string& candidate : candidates) {
        const NameEncoding encoding{candidate};
        int score = 0;
        bool decodes = true;
        for (const std::string& name : names_) {
            auto decoded = decode_strict(name, encoding);
            if (!decoded) {
                decodes = false;
                break;
            }
            score += plausibility(*decoded);
        }
        if (decodes && (!best || score > best->first)) best.emplace(score, encoding);
    }
    return best ? best->second : NameEncoding{};
}

std::optional<std::string> decode_strict(std::string_view raw, const NameEncoding& encoding) {
    if (encoding.name == "UTF-8") {
        if (!text::valid_utf8(raw)) return std::nullopt;
        return std::string(raw);
    }
    UConverter* converter = converter_for(encoding.name);
    if (converter == nullptr) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    std::u16string units(raw.size() + 1, u'\0');
    int32_t n = ucnv_toUChars(converter, units.data(), static_cast<int32_t>(units.size()), raw.data(),
                              static_cast<int32_t>(raw.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        units.assign(static_cast<std::size_t>(n) + 1, u'\0');
        status = U_ZERO_ERROR;
        n = ucnv_toUChars(converter, units.data(), static_cast<int32_t>(units.size()), raw.data(),
                          static_cast<int32_t>(raw.size()), &status);
    }
    if (U_FAILURE(status)) return std::nullopt;
    units.resize(static_cast<std::size_t>(n));
    std::string out(units.size() * 3, '\0');
    int32_t written = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &written, units.data(), static_cast<int32_t>(units.size()),
                &status);
    // Unpaired surrogates from a UTF-16 input fail here.
    if (U_FAILURE(status)) return std::nullopt;
    out.resize(static_cast<std::size_t>(written));
    return out;
}

}  // namespace kestova::torrent
