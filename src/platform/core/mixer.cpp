#include "platform/core/mixer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace snack {

void Mixer::play(std::uint64_t voice, const std::string& clip, float volume, bool loop, SoundBus bus) {
  const double length = facts_.clipLength(clip).value_or(0.0);
  const double endsAt = loop ? std::numeric_limits<double>::infinity() : now_ + length;
  if (voices_.size() >= forgetAt_) forgetEnded();
  voices_[voice] = Voice{volume, bus, endsAt};
  if (out_) out_->play(voice, clip, volume * buses_[index(bus)], loop);
}

void Mixer::stop(std::uint64_t voice) {
  voices_.erase(voice);
  if (out_) out_->stop(voice);
}

void Mixer::setVolume(SoundBus bus, float volume) {
  const float v = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
  if (v == buses_[index(bus)]) return;
  buses_[index(bus)] = v;
  forgetEnded();
  if (!out_) return;
  for (const auto& [voice, played] : voices_)
    if (played.bus == bus) out_->setVolume(voice, played.own * v);
}

float Mixer::voiceVolume(std::uint64_t voice) const {
  auto it = voices_.find(voice);
  if (it == voices_.end() || !sounding(it->second)) return 0;
  return it->second.own * buses_[index(it->second.bus)];
}

bool Mixer::sounding(const Voice& v) const { return now_ < v.endsAt - 1e-9; }

void Mixer::forgetEnded() {
  std::erase_if(voices_, [this](const auto& entry) { return !sounding(entry.second); });
  forgetAt_ = std::max<std::size_t>(64, voices_.size() * 2);
}

}  // namespace snack
