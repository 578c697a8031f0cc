/*
 * Joins a host from the settings to fixed paths; the ids in the two store links are
 * percent-encoded.
 */
#include "shell/web_pages.hpp"

namespace snack {

std::string privacyPolicyPage(const Settings& s) { return s.privacyHost + "/website/privacypolicy"; }

std::string storePage(const Settings& s) {
  return s.storeHost + "/store/apps/details?id=" + percentEncode(s.packageId);
}

std::string developerPage(const Settings& s) {
  return s.developerId.empty() ? std::string() : s.storeHost + "/store/apps/dev?id=" + percentEncode(s.developerId);
}

}  // namespace snack
