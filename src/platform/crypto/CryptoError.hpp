#pragma once

#include <stdexcept>
#include <string>

namespace Engine::Crypto {

// A cipher or codec failure: bad input length, bad padding, bad key size or bad encoding.
class CryptoError : public std::runtime_error {
public:
    explicit CryptoError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace Engine::Crypto
