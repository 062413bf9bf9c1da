// The embedded UI files: lookup with the page's fallbacks, the stored Brotli
// streams and their decompressed bytes, decompressed once.
#include "main/assets.h"

#include <brotli/decode.h>

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace selvane {

// Generated at build time from the built UI.
struct EmbeddedAsset {
    // lookup compares this with a std::string, so it must be null-terminated text; only keys
    // beginning with '/' can match the paths find_stored_asset builds.
    const char* key;
    // find_stored_asset wraps data and size in a string_view without copying, so these bytes must
    // outlive every StoredAsset made from them.
    const unsigned char* data;
    size_t size;
};
extern const EmbeddedAsset kEmbeddedAssets[];
extern const size_t kEmbeddedAssetCount;

namespace {

// Linear scan in table order; the first equal key wins, so a duplicate key hides later entries,
// and nullptr comes back when nothing matches.
const EmbeddedAsset* lookup(const std::string& key) {
    for (size_t n = 0; n < kEmbeddedAssetCount; ++n)
        if (key == kEmbeddedAssets[n].key) return &kEmbeddedAssets[n];
    return nullptr;
}

// Hands the whole input to the decoder once and drains output in 64 KiB rounds; any end state but
// success, such as NEEDS_MORE_INPUT from a truncated stream, gives nullopt.
std::optional<std::string> decompress(std::string_view stream) {
    BrotliDecoderState* st = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!st) return std::nullopt;
    std::string out;
    size_t avail_in = stream.size();
    const uint8_t* next_in = reinterpret_cast<const uint8_t*>(stream.data());
    BrotliDecoderResult r;
    do {
        char buf[65536];
        size_t avail_out = sizeof buf;
        uint8_t* next_out = reinterpret_cast<uint8_t*>(buf);
        r = BrotliDecoderDecompressStream(st, &avail_in, &next_in, &avail_out, &next_out, nullptr);
        // Appends only what the decoder wrote this round: sizeof buf minus the space it left.
        out.append(buf, sizeof buf - avail_out);
    } while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
    // Destroyed before the result is checked so the failure path releases the decoder too.
    BrotliDecoderDestroyInstance(st);
    if (r != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
    return out;
}

int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A '%' without two hex digits after it is kept literally, so "/a%20b" becomes "/a b" while "/a%2"
// stays as is; '+' is not turned into a space.
std::string percent_decode(std::string_view in) {
    std::string out;
    for (size_t k = 0; k < in.size(); ++k) {
        if (in[k] == '%' && k + 2 < in.size() && hex(in[k + 1]) >= 0 && hex(in[k + 2]) >= 0) {
            out += char(hex(in[k + 1]) * 16 + hex(in[k + 2]));
            k += 2;
        } else {
            out += in[k];
        }
    }
    return out;
}

}  // namespace

// Matches suffixes case-sensitively, so "/LOGO.PNG" gets application/octet-stream.
std::string media_type_for(std::string_view key) {
    auto ends = [&](std::string_view ext) {
        return key.size() >= ext.size() && key.substr(key.size() - ext.size()) == ext;
    };
    if (ends(".html")) return "text/html";
    if (ends(".js") || ends(".mjs")) return "text/javascript";
    if (ends(".css")) return "text/css";
    if (ends(".ico")) return "image/x-icon";
    if (ends(".png")) return "image/png";
    if (ends(".svg")) return "image/svg+xml";
    if (ends(".json")) return "application/json";
    if (ends(".woff2")) return "font/woff2";
    return "application/octet-stream";
}

std::optional<StoredAsset> find_stored_asset(std::string_view request_path) {
    // Query and fragment are cut before decoding: "/app?x=1#y" becomes "/app".
    std::string_view p = request_path.substr(0, request_path.find_first_of("?#"));
    std::string path = percent_decode(p);
    while (!path.empty() && path.back() == '/') path.pop_back();
    if (path.empty()) path = "/index.html";
    if (path[0] != '/') path = "/" + path;
    // The key returned is the candidate that matched, so "/settings" served from "/settings.html"
    // gets text/html; the last candidate makes every unknown path fall back to "/index.html"
    // whenever that is embedded.
    for (const std::string& key : {path, path + ".html", path + "/index.html", std::string("/index.html")}) {
        if (const EmbeddedAsset* a = lookup(key))
            return StoredAsset{key, std::string_view(reinterpret_cast<const char*>(a->data), a->size),
                               media_type_for(key)};
    }
    return std::nullopt;
}

// The lock covers decompression too, so concurrent first requests for one key decompress it once;
// entries are never erased and unordered_map keeps nodes in place on rehash, so returned views
// stay valid.
Result<std::string_view> plain_bytes(const StoredAsset& asset) {
    static std::mutex mu;
    static std::unordered_map<std::string, std::string> cache;  // key -> decompressed bytes
    std::lock_guard<std::mutex> lock(mu);
    auto found = cache.find(asset.key);
    if (found == cache.end()) {
        auto bytes = decompress(asset.brotli);
        // A failure is not cached; the next call tries again.
        if (!bytes) return fail("the embedded file " + asset.key + " is not a valid Brotli stream");
        found = cache.emplace(asset.key, std::move(*bytes)).first;
    }
    return std::string_view(found->second);
}

std::optional<Asset> find_asset(std::string_view request_path) {
    auto stored = find_stored_asset(request_path);
    if (!stored) return std::nullopt;
    auto bytes = plain_bytes(*stored);
    // A stored file that fails to decompress is reported as not found.
    if (!bytes.ok()) return std::nullopt;
    return Asset{stored->key, std::string(bytes.value()), stored->content_type};
}

}  // namespace selvane
