#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace snack {

/// The ad networks a sequence can take turns with. Only the two of the video SDK show
/// anything; the others are stubs that count as shown.
enum class AdNetwork : std::int32_t {
  EMPTY = -1,
  ADMOBINTERSTITIAL = 0,
  CHARTBOOST = 1,
  NIMBOADS = 2,
  NIMBOADSREWARDEDVIDEO = 3,
  CHARTBOOSTREWARDEDVIDEO = 4,
};

/// Banner settings the scene data may hold; nothing shows banners.
enum class BannerSize : std::int32_t {
  Banner = 0,
  MediumRectangle = 1,
  IABBanner = 2,
  Leaderboard = 3,
  SmartBanner = 4
};

/// The enumerator's name, as the debug log writes it ("NIMBOADSREWARDEDVIDEO").
const char* adNetworkName(AdNetwork n);
/// By exact name; empty for anything else.
std::optional<AdNetwork> parseAdNetwork(std::string_view name);
/// "EMPTY, ADMOBINTERSTITIAL, ...": for messages about a wrong name.
const char* adNetworkNames();

const char* bannerSizeName(BannerSize s);
std::optional<BannerSize> parseBannerSize(std::string_view name);
const char* bannerSizeNames();

}  // namespace snack
