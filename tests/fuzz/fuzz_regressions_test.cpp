// Every input a fuzzer found a fault with (fuzz/regressions/TARGET/) and every seed runs
// through the same target functions as the fuzzers, so a fixed fault stays fixed in the
// normal builds. A target aborts on a broken promise, so a failure here ends the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/targets.hpp"

namespace snack {
namespace {

namespace fs = std::filesystem;

const fs::path kRoot = SNACK_SOURCE_DIR;

// The folders a target's inputs come from: its regressions, then its seeds.
std::vector<fs::path> foldersOf(std::string_view target) {
  std::vector<fs::path> dirs = {kRoot / "fuzz" / "regressions" / target};
  if (target == "scene") {
    dirs.push_back(kRoot / "assets" / "scenes");
    dirs.push_back(kRoot / "assets" / "scenes" / "parts");
  } else if (target == "script") {
    dirs.push_back(kRoot / "assets" / "plays");
  } else if (target == "texts") {
    dirs.push_back(kRoot / "assets" / "texts");
  } else {
    dirs.push_back(kRoot / "fuzz" / "seeds" / target);
  }
  return dirs;
}

std::vector<fs::path> inputsOf(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.is_regular_file()) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FuzzInputs : public ::testing::TestWithParam<fuzz::Target> {};

TEST_P(FuzzInputs, EveryRegressionAndSeedIsHandled) {
  const fuzz::Target& t = GetParam();
  std::size_t seeds = 0;
  for (const fs::path& dir : foldersOf(t.name)) {
    const bool isSeed = dir.filename() != t.name || dir.parent_path().filename() != "regressions";
    for (const fs::path& file : inputsOf(dir)) {
      SCOPED_TRACE(file.string());
      const std::string bytes = bytesOf(file);
      EXPECT_NO_THROW(t.run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
      seeds += isSeed ? 1 : 0;
    }
  }
  // A seed folder that moved would leave the target untested.
  EXPECT_GT(seeds, 0u) << "no seeds found for " << t.name;
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzInputs, ::testing::ValuesIn(fuzz::kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace snack
