// A signing key of the test's own for update manifests, and the manifests and envelopes it signs,
// as the update server publishes them.
#pragma once

#include <openssl/evp.h>

#include <string>
#include <string_view>

#include <kestova/json/json.hpp>

namespace kestova::testing {

// Builds signed update manifests for tests with OpenSSL and plain string joining. A manifest is
// put together from release objects that carry the SHA-256 and size of the installer bytes passed
// in, and an envelope then wraps that text as a JSON string beside a hex Ed25519 signature.
// Signing goes through one key pair shared by the whole program, so code under test needs that
// pair's public key to verify it. Hashes and signatures both become lowercase hex, two digits a
// byte.
inline std::string hex_of(const unsigned char* bytes, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < n; ++i) {
        hex.push_back(digits[bytes[i] >> 4]);
        hex.push_back(digits[bytes[i] & 15]);
    }
    return hex;
}

struct KeyPair {
    // Must start null: EVP_PKEY_keygen allocates a key only when the pointer it is given is null.
    // The destructor frees it.
    EVP_PKEY* key = nullptr;
    std::string public_raw;

    KeyPair() {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_keygen(ctx, &key);
        EVP_PKEY_CTX_free(ctx);
        std::size_t n = 32;
        public_raw.resize(32);
        EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(public_raw.data()), &n);
    }
    ~KeyPair() { EVP_PKEY_free(key); }

    std::string sign_hex(std::string_view message) const {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        // The digest argument is null because Ed25519 does its own hashing, and OpenSSL signs with
        // it only in one shot, hence the single EVP_DigestSign call.
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
        unsigned char sig[64];
        std::size_t n = sizeof sig;
        EVP_DigestSign(ctx, sig, &n, reinterpret_cast<const unsigned char*>(message.data()), message.size());
        EVP_MD_CTX_free(ctx);
        return hex_of(sig, sizeof sig);
    }
};

inline const KeyPair& test_key() {
    static const KeyPair* k = new KeyPair;
    return *k;
}

inline std::string sha256_hex(std::string_view bytes) {
    unsigned char md[32];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), md, &n, EVP_sha256(), nullptr);
    return hex_of(md, sizeof md);
}

inline std::string release_json(const std::string& base, const std::string& version, const std::string& installer,
                                const std::string& notes = "- Faster start\n- Fixes") {
    return "{\"version\":" + kestova::json::quote(version) + ",\"notes\":" + kestova::json::quote(notes) + ",\"url\":" +
           kestova::json::quote(base + "/downloads/KestovaMedia-" + version + "-x64-setup.exe") + ",\"sha256\":" +
           kestova::json::quote(sha256_hex(installer)) + ",\"size\":" + std::to_string(installer.size()) + "}";
}

inline std::string manifest_json(const std::string& base, const std::string& channel, const std::string& version,
                                 const std::string& installer) {
    // An empty channel leaves the whole member out, rather than writing an empty string.
    std::string channel_member = channel.empty() ? "" : "\"channel\":" + kestova::json::quote(channel) + ",";
    return "{" + channel_member + "\"windows\":" + release_json(base, version, installer) +
           ",\"android\":" + release_json(base, version, "apk") + "}";
}

// Signs the second text but publishes the first, so passing two different texts gives an envelope
// whose signature does not match its payload.
inline std::string envelope(const std::string& payload, const std::string& signed_payload) {
    return "{\"payload\":" + kestova::json::quote(payload) + ",\"signature\":" + kestova::json::quote(test_key().sign_hex(signed_payload)) +
           "}";
}
inline std::string envelope(const std::string& payload) { return envelope(payload, payload); }

}  // namespace kestova::testing
