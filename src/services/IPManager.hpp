// The device's local IPv4 address for the house-ads activation.
#pragma once

#include <stdexcept>
#include <string>

namespace Engine::Sdk {
class IDeviceInfo;
}

namespace Kelmora::CrossPromotion {

class IPManager {
public:
    static constexpr const char* NoAddressError = "No network adapters with an IPv4 address in the system!";

    // The first IPv4 address of the device's own interfaces (loopback skipped), as text; throws
    // std::runtime_error(NoAddressError) when there is none.
    static std::string GetLocalIPAddress(Engine::Sdk::IDeviceInfo& device);
};

}  // namespace Kelmora::CrossPromotion
