#include "ads/ad_network.hpp"

#include <array>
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

}  // namespace

const char* adNetworkName(AdNetwork n) {
  for (const auto& [v, name] : kNetworks)
    if (v == n) return name;
  // Only a value forced into the enumeration lands here; the log still says something.
  return "UNKNOWN";
}

std::optional<AdNetwork> parseAdNetwork(std::string_view name) {
  for (const auto& [v, n] : kNetworks)
    if (name == n) return v;
  return std::nullopt;
}

const char* adNetworkNames() {
  return "EMPTY, ADMOBINTERSTITIAL, CHARTBOOST, NIMBOADS, NIMBOADSREWARDEDVIDEO, CHARTBOOSTREWARDEDVIDEO";
}

const char* bannerSizeName(BannerSize s) {
  for (const auto& [v, name] : kBanners)
    if (v == s) return name;
  return "UNKNOWN";
}

std::optional<BannerSize> parseBannerSize(std::string_view name) {
  for (const auto& [v, n] : kBanners)
    if (name == n) return v;
  return std::nullopt;
}

const char* bannerSizeNames() { return "Banner, MediumRectangle, IABBanner, Leaderboard, SmartBanner"; }

}  // namespace snack
