/*
 * Picks the first local IPv4 address the device reports, throwing when there is none rather than
 * returning empty text.
 */
#include "services/IPManager.hpp"

#include "platform/sdk/DeviceInfo.hpp"

namespace Kelmora::CrossPromotion {

std::string IPManager::GetLocalIPAddress(Engine::Sdk::IDeviceInfo& device) {
    const auto addresses = device.LocalIPv4Addresses();
    if (addresses.empty()) throw std::runtime_error(NoAddressError);
    return addresses.front();
}

}  // namespace Kelmora::CrossPromotion
