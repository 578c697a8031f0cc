#pragma once
#include <string>

#include "platform/services/services.hpp"

namespace snack {

/// Web addresses the game opens, built only from settings: the host comes from a setting
/// and the one query value is percent-encoded, so no setting can change the path or add to
/// the query.
std::string privacyPolicyPage(const Settings& s);
/// The app's own page in the store: "/store/apps/details?id=<package id>".
std::string storePage(const Settings& s);
/// The publisher's page in the store: "/store/apps/dev?id=<developer id>"; empty when no
/// developer id is set.
std::string developerPage(const Settings& s);

}  // namespace snack
