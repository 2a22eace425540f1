/*
 * Checks the crypto helpers from outside, through fixed test vectors, round trips and bad input.
 * Hex and Text turn readable literals into the byte vectors the helpers take, so expected values
 * can be written as in the standards. PBKDF2 is also compared with OpenSSL's own derivation over a
 * grid of sizes. Input the helpers refuse has to surface as CryptoError, whichever helper refuses
 * it.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "platform/crypto/AesCbc.hpp"
#include "platform/crypto/Base64.hpp"
#include "platform/crypto/CryptoError.hpp"
#include "platform/crypto/Pbkdf2.hpp"
#include "platform/crypto/Sha256.hpp"

using namespace Engine::Crypto;

namespace {

// Reads two digits at a time, so "ba78" gives the bytes 186 and 120. A pair that does not start
// with a hex digit makes std::stoi throw, which fails the test using it.
std::vector<uint8_t> Hex(const std::string& hex) {
    std::vector<uint8_t> out;
    // Writing i + 1 < size() instead of i < size() - 1 keeps an empty string from wrapping the
    // unsigned size. An odd last digit is dropped: "abc" gives the single byte ab.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// The braces pick the iterator-range constructor, since string iterators do not convert to
// uint8_t. The terminating zero is not part of the result.
std::vector<uint8_t> Text(const std::string& s) {
    return {s.begin(), s.end()};
}

}  // namespace

TEST(Crypto, Sha256KnownDigests) {
    const auto abc = Sha256(Text("abc"));
    // Going through begin and end gives both sides the same vector type, so length and content are
    // compared together.
    EXPECT_EQ(std::vector<uint8_t>(abc.begin(), abc.end()),
              Hex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // An empty message still has a digest, because SHA-256 hashes its padding block.
    const auto empty = Sha256({});
    EXPECT_EQ(std::vector<uint8_t>(empty.begin(), empty.end()),
              Hex("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
}

TEST(Crypto, Pbkdf2HmacSha1MatchesRfc6070AndIsOneContinuingStream) {
    struct Case {
        const char* password;
        const char* salt;
        int iterations;
        std::size_t length;
        const char* expected;
    };
    // SHA-1 gives 20 bytes per derived block. The last case asks for 25, so it needs a second
    // block cut to 5 bytes and checks the block counter as well as the iteration count.
    const Case cases[] = {
        {"password", "salt", 1, 20, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, 20, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, 20, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Pbkdf2HmacSha1(Text(c.password), Text(c.salt), c.iterations, c.length), Hex(c.expected))
            << c.password << " x" << c.iterations;
    }
    // A 32-byte key then a 16-byte vector are the first 48 bytes of one derivation.
    const auto key = Pbkdf2HmacSha1(Text("p"), Text("12345678"), 1000, 32);
    // 48 bytes take three blocks (20 + 20 + 8) and the 32-byte key ends 12 bytes into the second.
    // The requested length must therefore never influence the bytes before it.
    const auto all = Pbkdf2HmacSha1(Text("p"), Text("12345678"), 1000, 48);
    EXPECT_EQ(key, std::vector<uint8_t>(all.begin(), all.begin() + 32));
    // Zero iterations define no key, so they are refused rather than treated as one.
    EXPECT_THROW(Pbkdf2HmacSha1(Text("p"), Text("s"), 0, 16), CryptoError);
}

TEST(Crypto, Pbkdf2HmacSha1AgreesWithOpenSslsEvpDerivation) {
    // Keys shorter than, equal to and longer than the 64-byte block; empty and long salts; output
    // lengths that end inside a block.
    for (std::size_t keyLength : {0u, 1u, 32u, 64u, 65u, 200u}) {
        for (std::size_t saltLength : {0u, 8u, 100u}) {
            // 20 is exactly one SHA-1 block, 21 starts a second, 48 ends 8 bytes into the third
            // and 61 ends one byte into the fourth.
            for (std::size_t length : {1u, 20u, 21u, 48u, 61u}) {
                std::vector<uint8_t> key(keyLength), salt(saltLength);
                // The cast wraps modulo 256: i = 37 gives 260, stored as 4. Neighbouring bytes
                // differ, so a dropped or swapped byte changes the derived key.
                for (std::size_t i = 0; i < keyLength; ++i) key[i] = static_cast<uint8_t>(i * 7 + 1);
                for (std::size_t i = 0; i < saltLength; ++i) salt[i] = static_cast<uint8_t>(i * 13 + 5);
                std::vector<uint8_t> reference(length);
                // data() of an empty vector may be null, so the reference call gets a valid
                // pointer together with length 0.
                const char* pass = keyLength ? reinterpret_cast<const char*>(key.data()) : "";
                const uint8_t none = 0;
                // OpenSSL returns 1 on success. The assertion stops the test on failure, because
                // reference would then hold no usable result.
                ASSERT_EQ(PKCS5_PBKDF2_HMAC(pass, static_cast<int>(keyLength),
                                            saltLength ? salt.data() : &none, static_cast<int>(saltLength), 3,
                                            EVP_sha1(), static_cast<int>(length), reference.data()),
                          1);
                EXPECT_EQ(Pbkdf2HmacSha1(key, salt, 3, length), reference)
                    << keyLength << " " << saltLength << " " << length;
            }
        }
    }
}

TEST(Crypto, AesCbcMatchesNistVectorAndRoundTripsWithPadding) {
    // NIST SP 800-38A F.2.5 (CBC-AES256), two blocks; PKCS#7 adds one whole block of padding.
    const auto key = Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const auto iv = Hex("000102030405060708090a0b0c0d0e0f");
    const auto plain = Hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
    const auto cipher = AesCbcEncrypt(plain, key, iv);
    // 32 bytes of plain text plus 16 of padding. This has to be an assertion, since the next check
    // reads 32 bytes from cipher.
    ASSERT_EQ(cipher.size(), 48u);
    // The published vector has no padding, so just the first two blocks can be compared with it;
    // the third is covered by the decryption below.
    EXPECT_EQ(std::vector<uint8_t>(cipher.begin(), cipher.begin() + 32),
              Hex("f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"));
    EXPECT_EQ(AesCbcDecrypt(cipher, key, iv), plain);

    for (std::size_t size : {0u, 1u, 15u, 16u, 17u}) {
        const std::vector<uint8_t> data(size, 0x5A);
        const auto c = AesCbcEncrypt(data, key, iv);
        // Padding is added even to full blocks: sizes 0, 1 and 15 give 16 bytes, sizes 16 and 17
        // give 32.
        EXPECT_EQ(c.size(), (size / 16 + 1) * 16);
        EXPECT_EQ(AesCbcDecrypt(c, key, iv), data) << size;
    }
}

TEST(Crypto, AesCbcDecryptRejectsBadLengthsKeysAndPadding) {
    const auto key = Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const auto iv = Hex("000102030405060708090a0b0c0d0e0f");
    const auto cipher = AesCbcEncrypt(Text("a content file that is longer than one block"), key, iv);

    // The 44-byte text encrypts to 48 bytes, so each prefix lies inside it. Length 0 is a multiple
    // of 16 but still refused, as padded data has at least one block.
    for (std::size_t size : {0u, 15u, 17u}) {
        EXPECT_THROW(AesCbcDecrypt(std::span(cipher).first(size), key, iv), CryptoError) << size;
    }
    // Another key: the padding check fails (almost surely: the last byte would have to be 01).
    auto otherKey = key;
    // Key, IV and text are all fixed, so the outcome is the same on each run.
    otherKey[0] ^= 0x01;
    EXPECT_THROW(AesCbcDecrypt(cipher, otherKey, iv), CryptoError);
    // A corrupt last block.
    auto corrupt = cipher;
    // Changing one byte of a cipher block garbles the whole block when decrypted, and the padding
    // lies in this one.
    corrupt.back() ^= 0xFF;
    EXPECT_THROW(AesCbcDecrypt(corrupt, key, iv), CryptoError);
    // 20 bytes is no AES key length, and below, 8 bytes is only half of the IV that CBC needs.
    EXPECT_THROW(AesCbcDecrypt(cipher, std::span(key).first(20), iv), CryptoError);
    EXPECT_THROW(AesCbcDecrypt(cipher, key, std::span(iv).first(8)), CryptoError);
}

TEST(Crypto, Base64Rfc4648VectorsAndStrictDecoding) {
    // The lengths run through all remainders modulo 3: one left-over byte gives two '=', two give
    // one, and none gives no padding.
    const std::pair<const char*, const char*> vectors[] = {{"", ""},
                                                           {"f", "Zg=="},
                                                           {"fo", "Zm8="},
                                                           {"foo", "Zm9v"},
                                                           {"foob", "Zm9vYg=="},
                                                           {"fooba", "Zm9vYmE="},
                                                           {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(Base64Encode(Text(plain)), encoded);
        EXPECT_EQ(Base64Decode(encoded), Text(plain)) << encoded;
    }
    // These bytes encode to "AP/+gH8=", which uses both '/' and '+' and one '='. They also include
    // zero and values above 127, which signed characters would spoil.
    const std::vector<uint8_t> binary{0x00, 0xFF, 0xFE, 0x80, 0x7F};
    EXPECT_EQ(Base64Decode(Base64Encode(binary)), binary);
    // In order: too little padding twice, too much padding, padding in front, data after padding,
    // a space, a trailing newline, and '-' from the URL-safe alphabet.
    for (const char* bad : {"Zg=", "Zg", "Z===", "=Zg=", "Zg=a", "Zm 9", "Zm9v\n", "Zm-v"}) {
        EXPECT_THROW(Base64Decode(bad), CryptoError) << bad;
    }
}
