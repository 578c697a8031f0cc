// Services: stored integers, settings and web addresses, the asset catalogue, random numbers, the browser.
#pragma once
#include "platform/core/frame_io.hpp"
#include "platform/services/assets.hpp"
#include "platform/services/random.hpp"
#include "platform/services/settings.hpp"
#include "platform/services/stored_ints.hpp"
#include "platform/services/texts.hpp"
