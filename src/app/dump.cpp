#include "app/dump.hpp"

#include <cmath>

#include "platform/engine/engine.hpp"

namespace snack {

namespace {

using ojson = nlohmann::ordered_json;

double rounded(double v, double scale) {
  // + 0.0 turns -0 into 0, so a value that rounds to zero prints the same either side.
  return std::round(v * scale) / scale + 0.0;
}

double r4(float v) { return rounded(static_cast<double>(v), 1e4); }

ojson vec(Vec3 v) { return ojson::array({r4(v.x), r4(v.y), r4(v.z)}); }

}  // namespace

ojson dumpJson(const Engine& engine) {
  ojson out;
  out["t"] = rounded(engine.time(), 1e3);
  out["scene"] = engine.sceneName();

  ojson state = ojson::object();
  if (const StateBinding* s = engine.stateBinding())
    for (const auto& [name, text] : s->fieldsAsJson()) {
      ojson v = ojson::parse(text, nullptr, false);
      state[name] = v.is_discarded() ? ojson(text) : std::move(v);
    }
  out["state"] = std::move(state);

  ojson objects = ojson::array();
  engine.forEachObject([&](const GameObject& o) {
    ojson j;
    j["name"] = o.name();
    // What a lookup sees: an object under an inactive parent counts as inactive.
    j["active"] = o.activeInHierarchy();
    j["pos"] = vec(o.position());
    j["rot"] = r4(o.transform().euler().z);
    j["scale"] = vec(o.transform().lossyScale());
    if (const auto* sr = o.tryGet<SpriteRenderer>()) {
      j["sprite"] = sr->sprite();
      j["visible"] = sr->visible();
      j["order"] = sr->order();
    }
    if (const auto* col = o.tryGet<BoxCollider>()) j["touch"] = col->enabled();
    if (const auto* tm = o.tryGet<TextMesh>()) j["text"] = tm->text();
    objects.push_back(std::move(j));
  });
  out["objects"] = std::move(objects);
  return out;
}

std::string dumpLine(const Engine& engine) {
  // Text from scene data may hold bytes that are not UTF-8: they print as U+FFFD, never abort.
  return "DUMP " + dumpJson(engine).dump(-1, ' ', false, ojson::error_handler_t::replace);
}

}  // namespace snack
