// libFuzzer target: the content files' AES layer (key derivation, CBC, padding) over arbitrary
// bytes; whatever decrypts encrypts back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "content/CryptoHelper.hpp"
#include "platform/crypto/CryptoError.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The key the seed files (tests/fixtures/content/*.bin) were encrypted with.
    static const Kelmora::Content::ContentKey key{"TestOnly-ContentKey-22",
                                                  {0xed, 0xe8, 0x2a, 0x64, 0x49, 0x15, 0xfe, 0x57}};
    try {
        const auto plain = Kelmora::Content::CryptoHelper::DeCryptContentFile({data, size}, key);
        const auto again = Kelmora::Content::CryptoHelper::DeCryptContentFile(
            Kelmora::Content::CryptoHelper::EnCryptContentFile(plain, key), key);
        if (again != plain) std::abort();
    } catch (const Engine::Crypto::CryptoError&) {
    }
    return 0;
}
