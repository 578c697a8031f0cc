#include "fuzz/targets.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/registry.hpp"
#include "app/script.hpp"
#include "platform/core/errors.hpp"
#include "platform/core/printable.hpp"
#include "platform/scene/scene.hpp"
#include "platform/services/art_file.hpp"
#include "platform/services/assets.hpp"
#include "platform/services/settings.hpp"
#include "platform/services/stored_ints.hpp"
#include "platform/services/texts.hpp"
#include "shell/web_pages.hpp"

namespace snack::fuzz {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void broken(const std::string& what) {
  std::fprintf(stderr, "fuzz: broken promise: %s\n", what.c_str());
  std::abort();
}

std::string text(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

bool hasControlByte(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  return false;
}

// Messages carry text from outside only through printable(): one line, no control bytes.
void checkMessage(std::string_view where, std::string_view message) {
  if (message.empty()) broken(std::string(where) + ": an empty message");
  if (hasControlByte(message)) broken(std::string(where) + ": a control byte in the message: " + std::string(message));
}

}  // namespace

// --- the scene reader ----------------------------------------------------------------------

int sceneReader(const std::uint8_t* data, std::size_t size) {
  struct Game {
    BehaviourRegistry registry;
    AssetCatalogue assets{SNACK_ASSET_DIR};
    Game() { registerGameBehaviours(registry); }
  };
  static const Game game;
  // Named as if it lay in the scene folder, so a "parts" list reads the game's own parts.
  static const std::string file = std::string(SNACK_ASSET_DIR) + "/scenes/Fuzzed.json";
  const SceneLoader loader(game.registry, game.assets);
  try {
    const SceneData scene = loader.parseText(text(data, size), "Fuzzed", file);
    (void)scene;
  } catch (const DataError& e) {
    const std::string m = e.what();
    checkMessage("scene reader", m);
    // "FILE: PATH: WHAT", the file being this one or one of the game's parts it lists.
    static const std::string parts = std::string(SNACK_ASSET_DIR) + "/scenes/parts/";
    if (!m.starts_with(file + ": ") && !m.starts_with(parts)) broken("a scene error that names no file: " + m);
  }
  return 0;
}

// --- stored integers -----------------------------------------------------------------------

namespace {

// One scratch data folder per process, emptied before every input and removed at exit.
struct Scratch {
  fs::path dir;
  Scratch() {
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string tmpl = (base / "snack-fuzz-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) broken("cannot make a scratch folder in " + base.string());
    dir = tmpl;
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void empty() const {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) fs::remove_all(e.path(), ec);
  }
};

}  // namespace

int storedInts(const std::uint8_t* data, std::size_t size) {
  static const Scratch scratch;
  scratch.empty();
  const fs::path file = scratch.dir / "prefs.txt";
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) broken("cannot write " + file.string());
  }
  std::vector<std::string> warnings;
  auto warn = [&](const std::string& w) {
    checkMessage("stored integers", w);
    warnings.push_back(w);
  };
  // "bad" is what a refused key would leave if its name were cut at the '='.
  const char* keys[] = {"music", "coins", "ratecount", "stage", "bad"};
  int before[5] = {};
  int stage = 0;  // what "stage" holds after an addition of 2
  {
    FileStoredInts ints(file, warn);
    for (int i = 0; i < 5; ++i) before[i] = ints.get(keys[i], -7);
    // An addition counts on the stored value, 0 when there is none, within the int range.
    stage = addWithin(ints.get("stage", -7) == ints.get("stage", -8) ? before[3] : 0, 2);
    ints.add("stage", 2);
    if (ints.get("stage") != stage) broken("an addition is not what get returns");
    // A key that would break the file is refused, never written.
    ints.set("bad=key\n", 1);
    ints.set("music", before[0] == 1 ? 0 : 1);
    ints.set("coins", 12345);
    ints.flush();
    if (ints.get("music") != (before[0] == 1 ? 0 : 1) || ints.get("coins") != 12345)
      broken("a value set is not what get returns");
  }
  // The file it wrote reads back whole: the values set, the keys it left alone, no warning.
  warnings.clear();
  FileStoredInts again(file, warn);
  if (!warnings.empty()) broken("the rewritten file gives a warning: " + warnings.front());
  if (again.get("music", -7) != (before[0] == 1 ? 0 : 1) || again.get("coins", -7) != 12345)
    broken("a value written is not read back");
  if (again.get("stage", -7) != stage) broken("an addition written is not read back");
  for (int i : {2, 4})
    if (again.get(keys[i], -7) != before[i]) broken(std::string("key ") + keys[i] + " changed on a rewrite");
  if (again.get("bad=key\n", -7) != -7) broken("a refused key was stored");
  return 0;
}

// --- input scripts -------------------------------------------------------------------------

int inputScript(const std::uint8_t* data, std::size_t size) {
  static const std::string file = "fuzzed.play";
  try {
    const Script s = parseScript(text(data, size), file);
    int last = 0;
    for (const ScriptCommand& c : s.commands) {
      if (c.line <= last) broken("command lines out of order");
      last = c.line;
      if (!(c.seconds >= 0 && c.seconds <= 86400) || !(c.holdSeconds >= 0 && c.holdSeconds <= 86400))
        broken("a duration outside 0 to 86400 s");
      if (!std::isfinite(c.at.x) || !std::isfinite(c.at.y) || !std::isfinite(c.at.z)) broken("a position that is not finite");
    }
  } catch (const ScriptError& e) {
    const std::string m = e.what();
    checkMessage("script", m);
    if (!m.starts_with("script " + file + ":")) broken("a script error that does not name the file: " + m);
  }
  return 0;
}

// --- web addresses -------------------------------------------------------------------------

namespace {

// What an address the game opens must be: http(s), no blank, control byte or byte above ASCII,
// nothing a shell or URL opener would read as quoting.
void checkAddress(const std::string& what, const std::string& url) {
  if (!url.starts_with("http://") && !url.starts_with("https://")) broken(what + " does not start with http(s)://: " + url);
  for (char c : url) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7f || c == '"' || c == '\'' || c == '\\' || c == '`' || c == '<' || c == '>')
      broken(what + " holds a byte it must not: " + url);
  }
}

}  // namespace

int webAddress(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const char* const names[] = {"storeHost", "privacyHost", "socialPage1"};
  const std::string name = names[data[0] % 3];
  std::string value = text(data + 1, size - 1), packageId = "com.snackcart.game";
  if (const auto nl = value.find('\n'); nl != std::string::npos) {
    packageId = value.substr(nl + 1);
    value.resize(nl);
  }
  Settings s;
  s.packageId = packageId;
  s.developerId = packageId;
  try {
    if (!s.set(name, value)) broken("setting " + name + " is unknown");
  } catch (const DataError& e) {
    checkMessage("web address", e.what());
    return 0;
  }
  const std::string stored = name == "storeHost" ? s.storeHost : name == "privacyHost" ? s.privacyHost : s.socialPage1;
  // An accepted value is accepted again as it is stored.
  Settings again;
  try {
    again.set(name, stored);
  } catch (const DataError& e) {
    broken("setting " + name + ": the stored value is refused: " + e.what());
  }
  const std::string again2 = name == "storeHost" ? again.storeHost : name == "privacyHost" ? again.privacyHost : again.socialPage1;
  if (again2 != stored) broken("setting " + name + " changes when set again");
  if (name == "socialPage1") {
    if (!stored.empty()) checkAddress(name, stored);
    return 0;
  }
  // A host takes no query or fragment: the game's own path and query follow it unchanged.
  if (name == "storeHost" && stored.find_first_of("?#") != std::string::npos) broken("a store host with ? or #: " + stored);
  if (name == "privacyHost" && stored.find_first_of("?#") != std::string::npos) broken("a privacy host with ? or #: " + stored);
  checkAddress("privacyPolicyPage", privacyPolicyPage(s));
  checkAddress("storePage", storePage(s));
  const std::string dev = developerPage(s);
  if (!dev.empty()) checkAddress("developerPage", dev);
  if (!storePage(s).starts_with(s.storeHost + "/store/apps/details?id=")) broken("the store page does not follow its host");
  return 0;
}

// --- art files -----------------------------------------------------------------------------

namespace {

void checkArtSize(const char* what, const ArtSize& a) {
  if (!a.problem.empty()) {
    checkMessage(what, a.problem);
    if (a.pixels) broken(std::string(what) + ": a size and a problem at once: " + a.problem);
    return;
  }
  if (!a.pixels) return;
  const auto [w, h] = *a.pixels;
  const auto most = static_cast<float>(kMaxArtSide);
  if (!(w > 0 && h > 0 && w <= most && h <= most)) broken(std::string(what) + ": a size outside the caps passed");
}

}  // namespace

int artFile(const std::uint8_t* data, std::size_t size) {
  const std::string bytes = text(data, size);
  checkArtSize("PNG header", pngArtSize(bytes));
  checkArtSize("SVG size", svgArtSize(bytes));
  if (const auto root = findSvgRoot(bytes)) {
    if (!(root->open < root->close && root->close < bytes.size() && bytes[root->close] == '>'))
      broken("the root element's ends are not a '<' and a '>' in order");
    for (const SvgAttribute& a : root->attributes)
      if (!(root->open < a.from && a.from < a.to && a.to <= root->close)) broken("an attribute outside its root element");
  }
  // The crop as the sprite cache asks for it: a part of a picture drawn at some size.
  const int whole = 1 + (size > 0 ? data[0] : 0) * 16;
  const PixelRect part{whole / 4, whole / 3, std::max(1, whole / 2), std::max(1, whole / 5)};
  const auto cropped = narrowedSvg(bytes, {whole, whole}, part);
  if (!cropped) return 0;
  // What it made is a root the rasteriser reads as the part: its width, height and viewBox
  // set once each, the size the part's.
  const auto root = findSvgRoot(*cropped);
  if (!root || root->selfClosing) broken("the narrowed drawing has no root element");
  int sizes = 0;
  for (const SvgAttribute& a : root->attributes)
    if (a.name == "width" || a.name == "height" || a.name == "viewBox") ++sizes;
  if (sizes != 3) broken("the narrowed root sets its size other than once: " + printable(*cropped));
  if (root->find("width")->value != std::to_string(part.w) || root->find("height")->value != std::to_string(part.h))
    broken("the narrowed drawing is not the part's size");
  return 0;
}

int languageTable(const std::uint8_t* data, std::size_t size) {
  static const std::string english = [] {
    std::ifstream in(SNACK_ASSET_DIR "/texts/en.json", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  Texts t;
  t.addTable("en", english, "en.json");
  try {
    t.addTable("es", text(data, size), "es.json");
  } catch (const DataError& e) {
    checkMessage("language table", e.what());
    return 0;
  }
  t.setLanguage("es");
  if (t.language() != "es") broken("an accepted table is not spoken");
  // Every id English has is said, with any placeholder filled, and is never empty.
  for (const char* id : {"gate.question", "ad.reward", "corner.minutes", "web.stopped", "number.7"})
    if (t.say(id, {{"a", "x"}, {"b", "y"}, {"s", "15"}, {"n", "10"}, {"message", "m"}}).empty())
      broken(std::string("an empty text for ") + id);
  return 0;
}

}  // namespace snack::fuzz
