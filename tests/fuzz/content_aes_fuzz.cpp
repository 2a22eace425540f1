// libFuzzer target: the content files' AES layer (CBC, padding) over arbitrary bytes; whatever
// decrypts encrypts back to the same bytes. The key is derived once per process: its derivation
// reads no outside input.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "content/CryptoHelper.hpp"
#include "platform/crypto/CryptoError.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Kelmora::Content::CryptoHelper;
    // The key the seed files (tests/fixtures/content/*.bin) were encrypted with.
    static const CryptoHelper::DerivedKey key(Kelmora::Content::ContentKey{
        "TestOnly-ContentKey-22", {0xed, 0xe8, 0x2a, 0x64, 0x49, 0x15, 0xfe, 0x57}});
    try {
        const auto plain = CryptoHelper::DeCryptContentFile({data, size}, key);
        const auto again =
            CryptoHelper::DeCryptContentFile(CryptoHelper::EnCryptContentFile(plain, key), key);
        if (again != plain) std::abort();
    } catch (const Engine::Crypto::CryptoError&) {
    }
    return 0;
}
