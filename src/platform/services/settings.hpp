// Settings of the build and the command line, the web addresses among them, and the browser that opens them.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace snack {

/// Settings left to the build and the command line (never configuration files).
struct Settings {
  std::string storeHost = "https://play.example.com";
  std::string privacyHost = "https://www.example.com";
  std::string packageId = "com.snackcart.game";
  std::string developerId = "Snack+Cart+Studio";
  std::string adGameId = "4000000";
  std::string socialPage1 = "https://social.example.com/snackcart";
  std::string socialPage2 = "https://video.example.com/snackcart";
  std::string fontPath;  // empty: the usual DejaVu Sans Bold locations
  /// Whether a grown-up must answer a question before the game opens a page outside it.
  bool grownUpsGate = true;
  /// The language the device prefers, for this run ("hi", "pt-BR"); empty: what the device
  /// says (the environment, the browser; a headless run: English). A choice stored in the
  /// parents' corner comes first.
  std::string language;

  /// Sets one by its name; false when there is no such setting.
  bool set(const std::string& name, const std::string& value);
  std::vector<std::pair<std::string, std::string>> all() const;
};

/// Percent-encodes a value for a URL query (RFC 3986 unreserved characters stay).
std::string percentEncode(const std::string& value);

/// The system browser.
class Browser {
 public:
  virtual ~Browser() = default;
  virtual void open(const std::string& url) = 0;
};

}  // namespace snack
