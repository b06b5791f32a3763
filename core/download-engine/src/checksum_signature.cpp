// The OpenPGP check of a release's checksum list, on librnp. A fresh context holds only the
// signer key; librnp would accept a signature by any key it holds, so the signing key's primary
// fingerprint is compared with the pinned one as well.
#include <cstdint>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include <rnp/rnp.h>
#include <rnp/rnp_err.h>

#include "kestova/download/extractor_update.hpp"

#ifndef KV_EXTRACTOR_SIGNER_FINGERPRINT
#define KV_EXTRACTOR_SIGNER_FINGERPRINT ""
#endif
// kExtractorSignerArmored: the armored key of the build (empty when none was given).
#include "kestova/download/extractor_signer_key.inc"

namespace kestova::download {

namespace {

// Failures of this check share one error kind and one prefix; only the reason tells the steps
// apart.
DownloadError rejected(std::string reason) {
    return DownloadError::unsupported("the yt-dlp update was rejected: " + reason);
}

// Changes ASCII letters only, whatever the locale. Both sides of a fingerprint comparison pass
// through it, so the case of the hex digits does not matter.
std::string lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// Owners of librnp's handles.
struct Ffi {
    rnp_ffi_t ffi = nullptr;
    ~Ffi() { rnp_ffi_destroy(ffi); }
};
struct Input {
    rnp_input_t input = nullptr;
    ~Input() { rnp_input_destroy(input); }
};
struct Key {
    rnp_key_handle_t key = nullptr;
    ~Key() { rnp_key_handle_destroy(key); }
};
struct Verify {
    rnp_op_verify_t op = nullptr;
    ~Verify() { rnp_op_verify_destroy(op); }
};

// Takes ownership of `text` and frees it on both paths, so a caller must not use or free it
// afterwards. The copy has to be made before the buffer is destroyed.
std::optional<std::string> take_text(rnp_result_t result, char* text) {
    if (result != RNP_SUCCESS || !text) {
        rnp_buffer_destroy(text);
        return std::nullopt;
    }
    std::string out = text;
    rnp_buffer_destroy(text);
    return lower(std::move(out));
}

bool memory_input(Input& in, std::string_view bytes) {
    // The last argument tells librnp not to copy the bytes, so the memory behind `bytes` must
    // outlive `in`.
    return rnp_input_from_memory(&in.input, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false) ==
           RNP_SUCCESS;
}

// The fingerprints of the primary keys the context holds; none when they cannot be listed.
std::optional<std::vector<std::string>> primary_fingerprints(rnp_ffi_t ffi) {
    rnp_identifier_iterator_t it = nullptr;
    if (rnp_identifier_iterator_create(ffi, &it, "fingerprint") != RNP_SUCCESS) return std::nullopt;
    std::vector<std::string> primaries;
    for (;;) {
        const char* id = nullptr;
        if (rnp_identifier_iterator_next(it, &id) != RNP_SUCCESS) {
            rnp_identifier_iterator_destroy(it);
            return std::nullopt;
        }
        // A successful step with a null identifier marks the end of the list; a failed step was
        // handled above and voids the whole result.
        if (!id) break;
        Key key;
        bool primary = false;
        // A key that cannot be looked up voids the list instead of being skipped: otherwise a
        // second primary key could go uncounted and the caller's test for exactly one would still
        // pass.
        if (rnp_locate_key(ffi, "fingerprint", id, &key.key) != RNP_SUCCESS || !key.key ||
            rnp_key_is_primary(key.key, &primary) != RNP_SUCCESS) {
            rnp_identifier_iterator_destroy(it);
            return std::nullopt;
        }
        if (primary) primaries.push_back(lower(id));
    }
    rnp_identifier_iterator_destroy(it);
    return primaries;
}

// The fingerprint of the primary key behind a signing key (itself when it is one).
std::optional<std::string> primary_of(rnp_key_handle_t key) {
    bool primary = false;
    if (rnp_key_is_primary(key, &primary) != RNP_SUCCESS) return std::nullopt;
    char* text = nullptr;
    // A signature may be made by a subkey, whose own fingerprint differs from the pinned one, so a
    // subkey is traced to its primary.
    const rnp_result_t got = primary ? rnp_key_get_fprint(key, &text) : rnp_key_get_primary_fprint(key, &text);
    return take_text(got, text);
}

}  // namespace

const SignerKey& builtin_signer_key() {
    static constexpr SignerKey key{kExtractorSignerArmored, KV_EXTRACTOR_SIGNER_FINGERPRINT};
    return key;
}

tl::expected<void, DownloadError> verify_checksum_signature(std::string_view list, std::string_view signature,
                                                            const SignerKey& signer) {
    // Declared first and so destroyed last: the keys, inputs and verify operation below are
    // released while the context still exists.
    Ffi ffi;
    if (rnp_ffi_create(&ffi.ffi, "GPG", "GPG") != RNP_SUCCESS) return tl::unexpected(rejected("signing key unreadable"));
    {
        Input key_input;
        char* imported = nullptr;
        if (signer.armored.empty() || !memory_input(key_input, signer.armored) ||
            rnp_import_keys(ffi.ffi, key_input.input, RNP_LOAD_SAVE_PUBLIC_KEYS, &imported) != RNP_SUCCESS) {
            rnp_buffer_destroy(imported);
            return tl::unexpected(rejected("signing key unreadable"));
        }
        rnp_buffer_destroy(imported);
    }
    const auto primaries = primary_fingerprints(ffi.ffi);
    if (!primaries || primaries->empty()) return tl::unexpected(rejected("signing key unreadable"));
    // The context must hold exactly one primary key, and its 40 hex digits (20 bytes) must equal
    // the pinned fingerprint. An armored block with a second primary key is refused even when the
    // first one matches.
    if (primaries->size() != 1 || primaries->front().size() != 40 || primaries->front() != lower(std::string(signer.fingerprint))) {
        return tl::unexpected(rejected("unexpected signing key"));
    }

    Input data;
    Input sig;
    // Declared after both inputs, so the operation that reads from them is destroyed before they
    // are.
    Verify verify;
    if (!memory_input(data, list) || !memory_input(sig, signature) ||
        rnp_op_verify_detached_create(&verify.op, ffi.ffi, data.input, sig.input) != RNP_SUCCESS) {
        return tl::unexpected(rejected("signature unreadable"));
    }
    rnp_op_verify_execute(verify.op);  // the signatures' own statuses decide
    size_t count = 0;
    if (rnp_op_verify_get_signature_count(verify.op, &count) != RNP_SUCCESS || count == 0) {
        return tl::unexpected(rejected("signature unreadable"));
    }
    // One valid signature by the pinned key is enough, and the others are passed over. With two
    // signatures, the first by an unknown key and the second by the signer, i = 0 is skipped and i
    // = 1 answers success.
    for (size_t i = 0; i < count; ++i) {
        rnp_op_verify_signature_t s = nullptr;
        if (rnp_op_verify_get_signature_at(verify.op, i, &s) != RNP_SUCCESS) continue;
        if (rnp_op_verify_signature_get_status(s) != RNP_SUCCESS) continue;
        Key key;
        if (rnp_op_verify_signature_get_key(s, &key.key) != RNP_SUCCESS || !key.key) continue;
        if (primary_of(key.key) == primaries->front()) return {};
    }
    return tl::unexpected(rejected("bad signature"));
}

}  // namespace kestova::download
