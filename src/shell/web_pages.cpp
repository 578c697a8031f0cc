#include "shell/web_pages.hpp"

namespace snack {

std::string privacyPolicyPage(const Settings& s) { return s.privacyHost + "/website/privacypolicy"; }

std::string storePage(const Settings& s) {
  return s.storeHost + "/store/apps/details?id=" + percentEncode(s.packageId);
}

}  // namespace snack
