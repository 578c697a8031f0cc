#pragma once
// The system browser and the user's data folder, as SDL gives them.
#include <filesystem>
#include <functional>
#include <string>

#include "platform/services/services.hpp"

namespace snack {

class SdlBrowser : public Browser {
 public:
  using Warn = std::function<void(const std::string&)>;
  explicit SdlBrowser(Warn warn = {}) : warn_(std::move(warn)) {}
  void setWarn(Warn warn) { warn_ = std::move(warn); }
  /// Opens a web page. Only http and https addresses go to the system: any other scheme
  /// could start a local handler, and the game only ever opens web pages.
  void open(const std::string& url) override;

 private:
  Warn warn_;
};

/// The user's data folder for the game (created if needed); empty when the system has none.
std::filesystem::path prefsFolder();

/// Hands the heap's free pages back to the system (glibc keeps them otherwise): called once a
/// scene's first frame has dropped the old scene's art.
void releaseFreedMemory();

/// The process's high-water mark of resident memory so far, in KiB (0 where unknown).
long peakResidentKiB();

/// Whether the address is a web page this game may hand to the system browser.
bool isWebAddress(const std::string& url);

}  // namespace snack
