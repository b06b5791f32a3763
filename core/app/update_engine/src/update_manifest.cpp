// Versions, hex, the signed envelope and its manifest, the saved state's file form and the
// installer's running digest.
#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <vector>

#include <kestova/json/json.hpp>

#include "kestova/update/update_engine.hpp"

namespace kestova::update {
namespace {

// Counted on the envelope as received, JSON escapes included, before any of it is parsed; exactly
// 65536 bytes still pass.
constexpr std::size_t kManifestCap = 65536;
// Counted in bytes of the decoded text, not in characters, so notes with accented letters reach
// the cap sooner.
constexpr std::size_t kNotesCap = 16000;
// 512 MiB, inclusive: a manifest that gives 536870912 passes and 536870913 is refused.
constexpr uint64_t kInstallerCap = 536870912;

// The number texts of the manifest's unsigned reader.
constexpr std::string_view kEmptyNumber = "cannot parse integer from empty string";
constexpr std::string_view kInvalidDigit = "invalid digit found in string";
constexpr std::string_view kTooLarge = "number too large to fit in target type";

// One leading plus sign and leading zeros are accepted, so "+2" gives 2 and "01" gives 1. A lone
// "+" counts as empty, and a minus sign is an invalid digit.
UpdateResult<uint64_t> parse_u64(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return update_fail(std::string(kEmptyNumber));
    uint64_t value = 0;
    // All characters are checked before any arithmetic, so text that is both too long and
    // malformed reports the bad digit, not the overflow.
    for (char c : text) {
        if (c < '0' || c > '9') return update_fail(std::string(kInvalidDigit));
    }
    for (char c : text) {
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, because the product itself could wrap. With value
        // 1844674407370955161, digit 5 still fits (the limit is that same number), while digit 6
        // lowers the limit to 1844674407370955160 and is refused.
        if (value > (UINT64_MAX - digit) / 10) return update_fail(std::string(kTooLarge));
        value = value * 10 + digit;
    }
    return value;
}

UpdateError json_error(const json::ParseError& e) { return UpdateError{"update", e.message}; }

// The members of a record read from an object (by key, absent as null) or from an array of exactly
// its values in field order.
UpdateResult<std::vector<const json::Value*>> record_fields(const json::Value& v, std::string_view record,
                                                            std::initializer_list<std::string_view> keys) {
    // The pointers lead into v, so the caller must keep the parsed document alive while it uses
    // them. Their order is that of keys, which is why callers index the result by position.
    // Unknown members of an object are ignored.
    std::vector<const json::Value*> out;
    if (const auto* object = v.get_if<json::Object>()) {
        for (auto key : keys) out.push_back(object->find(key));
        return out;
    }
    if (const auto* array = v.get_if<json::Array>()) {
        // An array cannot leave out an optional value, as its position would be lost; it has to
        // hold a null there instead.
        if (array->size() != keys.size())
            return update_fail("invalid JSON: " + std::string(record) + " needs " + std::to_string(keys.size()) +
                               " values, got " + std::to_string(array->size()));
        for (const auto& item : *array) out.push_back(&item);
        return out;
    }
    return update_fail("invalid JSON: " + std::string(record) + " must be an object or an array");
}

// A null pointer means the key was absent and gets its own message; a JSON null is a value that is
// present, and fails as not being a string.
UpdateResult<std::string> text_field(const json::Value* v, std::string_view record, std::string_view key) {
    if (!v) return update_fail("invalid JSON: " + std::string(record) + " lacks the field \"" + std::string(key) + "\"");
    if (const auto* s = v->get_if<std::string>()) return *s;
    return update_fail("invalid JSON: the field \"" + std::string(key) + "\" of " + std::string(record) +
                       " must be a string");
}

// The match is exact and case-sensitive, and an unknown word is an error here, not a fallback to
// stable.
UpdateResult<UpdateChannel> channel_field(const json::Value* v, std::string_view record) {
    auto text = text_field(v, record, "channel");
    if (!text) return tl::unexpected(text.error());
    if (*text == "stable") return UpdateChannel::stable;
    if (*text == "beta") return UpdateChannel::beta;
    return update_fail("invalid JSON: unknown channel " + json::quote(*text));
}

// Refusing repeated keys leaves one possible reading of each member. The envelope, the signed
// payload and the saved state all pass through here.
UpdateResult<json::Value> parse_strict(std::string_view text) {
    json::Options options;
    options.duplicate_keys = json::DuplicateKeys::refuse;
    auto v = json::parse(text, options);
    if (!v) return tl::unexpected(json_error(v.error()));
    return std::move(*v);
}

// Checks presence and types only; ranges, the URL and the digest are left to
// check_update_manifest. The indexes below follow the key list, so reordering one means reordering
// the other.
UpdateResult<Release> parse_release(const json::Value& v) {
    auto f = record_fields(v, "the release", {"version", "notes", "url", "sha256", "size"});
    if (!f) return tl::unexpected(f.error());
    Release r;
    auto version = text_field((*f)[0], "the release", "version");
    if (!version) return tl::unexpected(version.error());
    auto notes = text_field((*f)[1], "the release", "notes");
    if (!notes) return tl::unexpected(notes.error());
    auto url = text_field((*f)[2], "the release", "url");
    if (!url) return tl::unexpected(url.error());
    auto sha = text_field((*f)[3], "the release", "sha256");
    if (!sha) return tl::unexpected(sha.error());
    const json::Value* size = (*f)[4];
    if (!size) return update_fail("invalid JSON: the release lacks the field \"size\"");
    const auto* n = size->get_if<uint64_t>();
    if (!n) return update_fail("invalid JSON: the field \"size\" of the release must be an unsigned integer");
    r.version = std::move(*version);
    r.notes = std::move(*notes);
    r.url = std::move(*url);
    r.sha256 = std::move(*sha);
    r.size = *n;
    return r;
}

// Takes the raw 32-byte key and the raw 64-byte signature, not hex. Failures of OpenSSL itself
// also come back as false, so the caller cannot tell them from a wrong signature.
bool verify_ed25519(std::string_view key, std::string_view signature, std::string_view message) {
    if (key.size() != 32 || signature.size() != 64) return false;
    EVP_PKEY* pkey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                                 reinterpret_cast<const unsigned char*>(key.data()), key.size());
    if (!pkey) return false;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = false;
    // OpenSSL refuses a signature scalar at or above the group order (RFC 8032, 5.1.7).
    if (ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, pkey) == 1) {
        // Ed25519 takes the whole message in one call, with no update steps. Comparing with 1
        // matters because OpenSSL can also return negative values for errors.
        ok = EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                              reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
    }
    // Reached with a null ctx too when its allocation failed; EVP_MD_CTX_free accepts that.
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(pkey);
    return ok;
}

}  // namespace

// These words must stay the ones channel_field accepts, or a state written by serialize_saved
// could not be read back.
std::string_view channel_text(UpdateChannel channel) { return channel == UpdateChannel::beta ? "beta" : "stable"; }

// Each piece between dots is parsed before the pieces are counted, so "1.2.x.4" reports the digit
// and "1.2" the count. Empty text is one empty piece and fails as an empty number.
UpdateResult<Version> parse_release_version(std::string_view text) {
    std::vector<uint64_t> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = text.find('.', start);
        auto piece = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        auto n = parse_u64(piece);
        if (!n) return tl::unexpected(n.error());
        parts.push_back(*n);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (parts.size() != 3) return update_fail("Invalid release version");
    return Version{parts[0], parts[1], parts[2]};
}

// Odd length or a non-ASCII byte gives the encoding error; an ASCII character that is no hex digit
// gives the number reader's text. The release digest is decoded here as well, so it can fail with
// the same messages.
UpdateResult<std::string> decode_hex(std::string_view text) {
    if (text.size() % 2 != 0) return update_fail("Invalid signature encoding");
    for (unsigned char c : text) {
        if (c >= 0x80) return update_fail("Invalid signature encoding");
    }
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0) return update_fail(std::string(kInvalidDigit));
        // For "a1" this is 10 * 16 + 1 = 161; the cast keeps the byte's bits even where char is
        // signed.
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

// The order is deliberate: the size cap comes before parsing, and the payload is not read as JSON
// until its signature holds. The signature covers the payload string after unescaping, byte for
// byte.
UpdateResult<Release> check_update_manifest(std::string_view envelope, UpdateChannel expected) {
    if (envelope.size() > kManifestCap) return update_fail("Update manifest too large");
    auto doc = parse_strict(envelope);
    if (!doc) return tl::unexpected(doc.error());
    auto f = record_fields(*doc, "the envelope", {"payload", "signature"});
    if (!f) return tl::unexpected(f.error());
    auto payload = text_field((*f)[0], "the envelope", "payload");
    if (!payload) return tl::unexpected(payload.error());
    auto signature_hex = text_field((*f)[1], "the envelope", "signature");
    if (!signature_hex) return tl::unexpected(signature_hex.error());
    auto signature = decode_hex(*signature_hex);
    if (!signature) return tl::unexpected(signature.error());
    // One copy serves both the key and the base URL, so the two come from the same configuration
    // even if the options are replaced meanwhile.
    const UpdateEngineOptions options = update_engine_options();
    if (!verify_ed25519(options.public_key, *signature, *payload)) return update_fail("Update signature is invalid");

    // The envelope's parse saw the payload as a plain string, so its own syntax and repeated keys
    // are checked only now.
    auto manifest = parse_strict(*payload);
    if (!manifest) return tl::unexpected(manifest.error());
    auto m = record_fields(*manifest, "the manifest", {"channel", "windows", "android"});
    if (!m) return tl::unexpected(m.error());
    // Stays in force when an object manifest has no channel member, so such a manifest is refused
    // for a beta request.
    UpdateChannel channel = UpdateChannel::stable;
    if ((*m)[0]) {
        auto c = channel_field((*m)[0], "the manifest");
        if (!c) return tl::unexpected(c.error());
        channel = *c;
    }
    if (!(*m)[1]) return update_fail("invalid JSON: the manifest lacks the field \"windows\"");
    if (!(*m)[2]) return update_fail("invalid JSON: the manifest lacks the field \"android\"");
    auto release = parse_release(*(*m)[1]);
    if (!release) return tl::unexpected(release.error());
    // The android release must be present and well typed, but its values are not examined and it
    // is not returned.
    if (auto android = parse_release(*(*m)[2]); !android) return tl::unexpected(android.error());
    // The signature does not say which channel was asked for; this stops a validly signed manifest
    // of one channel from being served for the other.
    if (channel != expected) return update_fail("Update manifest belongs to another channel");

    // Parsed for validity alone. It also limits the text to digits, dots and plus signs before it
    // is built into the URL, so it cannot add path segments.
    if (auto v = parse_release_version(release->version); !v) return tl::unexpected(v.error());
    const std::string required = options.base_url + "/downloads/KestovaMedia-" + release->version + "-x64-setup.exe";
    if (release->url != required) return update_fail("Invalid release metadata");
    if (release->size == 0 || release->size > kInstallerCap) return update_fail("Invalid release metadata");
    // Digests are checked by decoded length, so 64 hex digits of either case pass; malformed hex
    // returns the decoder's own error.
    auto digest = decode_hex(release->sha256);
    if (!digest) return tl::unexpected(digest.error());
    if (digest->size() != 32) return update_fail("Invalid release metadata");
    if (release->notes.size() > kNotesCap) return update_fail("Invalid release metadata");
    return std::move(*release);
}

std::string serialize_saved(const Saved& saved) {
    std::string out = "{\"manifest\":" + json::quote(saved.manifest);
    out += ",\"channel\":" + json::quote(channel_text(saved.channel));
    out += ",\"validator\":" + (saved.validator ? json::quote(*saved.validator) : std::string("null"));
    out += std::string(",\"ready\":") + (saved.ready ? "true" : "false") + "}";
    return out;
}

// Checks form only: the manifest is kept as text and its signature is not verified here. Object
// members may come in another order.
UpdateResult<Saved> parse_saved(std::string_view text) {
    auto doc = parse_strict(text);
    if (!doc) return tl::unexpected(doc.error());
    auto f = record_fields(*doc, "the saved update", {"manifest", "channel", "validator", "ready"});
    if (!f) return tl::unexpected(f.error());
    Saved s;
    auto manifest = text_field((*f)[0], "the saved update", "manifest");
    if (!manifest) return tl::unexpected(manifest.error());
    s.manifest = std::move(*manifest);
    auto channel = channel_field((*f)[1], "the saved update");
    if (!channel) return tl::unexpected(channel.error());
    s.channel = *channel;
    // An absent member and an explicit null both leave the validator unset.
    if (const json::Value* v = (*f)[2]; v && !v->is_null()) {
        auto validator = text_field(v, "the saved update", "validator");
        if (!validator) return tl::unexpected(validator.error());
        s.validator = std::move(*validator);
    }
    const json::Value* ready = (*f)[3];
    if (!ready) return update_fail("invalid JSON: the saved update lacks the field \"ready\"");
    const auto* flag = ready->get_if<bool>();
    if (!flag) return update_fail("invalid JSON: the field \"ready\" of the saved update must be true or false");
    s.ready = *flag;
    return s;
}

struct SizedDigest::State {
    EVP_MD_CTX* ctx = nullptr;
};

// A constructor has no result to return, so a failed context allocation leaves ctx null and
// surfaces as a checksum mismatch in feed or finish.
SizedDigest::SizedDigest(uint64_t expected) : state_(new State), expected_(expected) {
    state_->ctx = EVP_MD_CTX_new();
    if (state_->ctx) EVP_DigestInit_ex(state_->ctx, EVP_sha256(), nullptr);
}

SizedDigest::~SizedDigest() {
    EVP_MD_CTX_free(state_->ctx);
    delete state_;
}

UpdateResult<void> SizedDigest::feed(std::string_view bytes) {
    // Counted before hashing, so a chunk that overruns is not hashed. The count stays past the
    // limit, and every later feed or finish fails too: with 2 expected, "abc" makes it 3.
    count_ += bytes.size();
    if (count_ > expected_) return update_fail("Update size mismatch");
    if (!state_->ctx || EVP_DigestUpdate(state_->ctx, bytes.data(), bytes.size()) != 1)
        return update_fail("Update checksum mismatch");
    return {};
}

// Ends the digest, so it is to be called once, after the last feed. Too few bytes fail here as a
// checksum mismatch, before any hash is compared.
UpdateResult<void> SizedDigest::finish(std::string_view sha256) {
    if (count_ != expected_) return update_fail("Update checksum mismatch");
    auto wanted = decode_hex(sha256);
    if (!wanted) return tl::unexpected(wanted.error());
    std::array<unsigned char, EVP_MAX_MD_SIZE> got{};
    unsigned int length = 0;
    if (!state_->ctx || EVP_DigestFinal_ex(state_->ctx, got.data(), &length) != 1)
        return update_fail("Update checksum mismatch");
    // Both lengths are settled before memcmp, which would otherwise read past a shorter decoded
    // digest.
    if (wanted->size() != 32 || length != 32 || std::memcmp(wanted->data(), got.data(), 32) != 0)
        return update_fail("Update checksum mismatch");
    return {};
}

}  // namespace kestova::update
