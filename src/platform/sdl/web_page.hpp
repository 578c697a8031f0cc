#pragma once
// The game in a browser page (emscripten builds): stored integers in the page's storage, and
// snack_web_back, which web/index.html calls on the browser's back gesture. Empty in a native
// build.
#ifdef __EMSCRIPTEN__
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/services/stored_ints.hpp"
#include "platform/services/texts.hpp"

namespace snack {

/// The languages the browser prefers, best first (navigator.languages).
std::vector<std::string> browserLanguages();

/// Stored integers in the browser's localStorage, one item per key ("snackcart.KEY"), so they
/// survive a reload and every tab of the game sees the others' keys. Read on first use, written
/// at the end of a frame that changed them, like the file. An addition reads the item, adds
/// and writes it back in one synchronous step of the page's script, so the tabs' additions add
/// up; a set is the last write. A value that is not a whole number is reported once and reads
/// as the fallback; storage the browser refuses (a private window with storage off, a full
/// quota) is reported once and the game goes on with what it has.
class BrowserStoredInts : public StoredInts {
 public:
  explicit BrowserStoredInts(std::function<void(const std::string&)> warn, std::string prefix = "snackcart.");
  int get(const std::string& key, int fallback = 0) override;
  void set(const std::string& key, int value) override;
  void add(const std::string& key, int delta) override;
  void flush() override;

 private:
  void report(const std::string& text);
  std::function<void(const std::string&)> warn_;
  std::string prefix_;
  std::map<std::string, int> values_;   // read or set
  std::set<std::string> absent_;        // looked up, not in storage (or unreadable)
  std::map<std::string, StoredChange> changed_;  // since the last write
  std::set<std::string> reported_;
};

}  // namespace snack
#endif
