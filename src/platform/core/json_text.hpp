#pragma once
#include <cstddef>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace snack {

/// A value of scene data as messages show it: its JSON text cut after about `maxChars`
/// characters (never inside a UTF-8 character), built without writing out the rest of a big
/// value.
std::string briefJson(const nlohmann::json& j, std::size_t maxChars = 40);

}  // namespace snack
