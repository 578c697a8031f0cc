#include "ads/ad_network.hpp"

#include <array>
#include <string>
#include <utility>

namespace snack {

namespace {

constexpr std::array<std::pair<AdNetwork, const char*>, 6> kNetworks{{
    {AdNetwork::EMPTY, "EMPTY"},
    {AdNetwork::ADMOBINTERSTITIAL, "ADMOBINTERSTITIAL"},
    {AdNetwork::CHARTBOOST, "CHARTBOOST"},
    {AdNetwork::NIMBOADS, "NIMBOADS"},
    {AdNetwork::NIMBOADSREWARDEDVIDEO, "NIMBOADSREWARDEDVIDEO"},
    {AdNetwork::CHARTBOOSTREWARDEDVIDEO, "CHARTBOOSTREWARDEDVIDEO"},
}};

constexpr std::array<std::pair<BannerSize, const char*>, 5> kBanners{{
    {BannerSize::Banner, "Banner"},
    {BannerSize::MediumRectangle, "MediumRectangle"},
    {BannerSize::IABBanner, "IABBanner"},
    {BannerSize::Leaderboard, "Leaderboard"},
    {BannerSize::SmartBanner, "SmartBanner"},
}};

/// Look-ups both enumerations share: value to name, name to value, and the list for messages,
/// all read from the one table so they cannot drift apart.
template <class E, std::size_t N>
const char* nameIn(const std::array<std::pair<E, const char*>, N>& table, E v) {
  for (const auto& [value, name] : table)
    if (value == v) return name;
  // Only a value forced into the enumeration lands here; the log still says something.
  return "UNKNOWN";
}

template <class E, std::size_t N>
std::optional<E> valueIn(const std::array<std::pair<E, const char*>, N>& table, std::string_view n) {
  for (const auto& [value, name] : table)
    if (n == name) return value;
  return std::nullopt;
}

template <class E, std::size_t N>
std::string namesOf(const std::array<std::pair<E, const char*>, N>& table) {
  std::string out;
  for (const auto& [value, name] : table) out += (out.empty() ? "" : ", ") + std::string(name);
  return out;
}

}  // namespace

const char* adNetworkName(AdNetwork n) { return nameIn(kNetworks, n); }
std::optional<AdNetwork> parseAdNetwork(std::string_view name) { return valueIn(kNetworks, name); }
const char* adNetworkNames() {
  static const std::string names = namesOf(kNetworks);
  return names.c_str();
}

const char* bannerSizeName(BannerSize s) { return nameIn(kBanners, s); }
std::optional<BannerSize> parseBannerSize(std::string_view name) { return valueIn(kBanners, name); }
const char* bannerSizeNames() {
  static const std::string names = namesOf(kBanners);
  return names.c_str();
}

}  // namespace snack
