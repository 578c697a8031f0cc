// scripts/check-layers on a scratch tree: which includes it lets through and which it fails.
#include <sys/wait.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "support/game_run.hpp"

namespace snack {
namespace {

struct LayerCase {
  const char* file;     // the including file, under src/
  const char* include;  // what it includes
  bool passes;
};

void PrintTo(const LayerCase& c, std::ostream* os) { *os << c.file << " includes " << c.include; }

class CheckLayers : public ::testing::TestWithParam<LayerCase> {};

TEST_P(CheckLayers, JudgesAnIncludeByTheFolderItResolvesTo) {
  const LayerCase& c = GetParam();
  test::ScratchDir dir("check_layers");
  const auto src = dir.path() / "src";
  dir.write("src/platform/core/math.hpp", "#pragma once\n");
  dir.write("src/platform/services/random.hpp", "#pragma once\n#include \"platform/core/math.hpp\"\n");
  dir.write("src/platform/engine/engine.hpp", "#pragma once\n");
  dir.write(std::string("src/") + c.file, std::string("#pragma once\n#include <vector>\n#include ") + c.include + "\n");
  const auto out = dir.path() / "out.txt";
  const std::string command = "bash '" SNACK_SOURCE_DIR "/scripts/check-layers' '" + src.string() + "' > '" +
                              out.string() + "' 2>&1";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw)) << command;
  const std::string said = test::slurp(out);
  if (c.passes) {
    EXPECT_EQ(WEXITSTATUS(raw), 0) << said;
    EXPECT_EQ(said, "layers: every include runs down\n");
  } else {
    EXPECT_EQ(WEXITSTATUS(raw), 1) << said;
    // The line names the file, the line and the include as written.
    EXPECT_NE(said.find(std::string("src/") + c.file + ":3: includes " + c.include), std::string::npos) << said;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Includes, CheckLayers,
    ::testing::Values(
        // Down the layers, in either form.
        LayerCase{"platform/engine/x.cpp", "\"platform/services/random.hpp\"", true},
        LayerCase{"platform/engine/x.cpp", "<platform/services/random.hpp>", true},
        LayerCase{"platform/engine/x.cpp", "\"../core/math.hpp\"", true},
        // Headers from outside src/ are no layer's.
        LayerCase{"platform/core/x.hpp", "<nlohmann/json.hpp>", true},
        LayerCase{"platform/core/x.hpp", "<random.hpp>", true},
        // Up the layers, in either form, and by a path that climbs.
        LayerCase{"platform/core/x.hpp", "\"platform/services/random.hpp\"", false},
        LayerCase{"platform/core/x.hpp", "<platform/services/random.hpp>", false},
        LayerCase{"platform/core/x.hpp", "<platform/core/../engine/engine.hpp>", false},
        LayerCase{"platform/core/x.hpp", "\"../engine/engine.hpp\"", false},
        LayerCase{"platform/services/x.cpp", "<platform/engine/engine.hpp>", false},
        // SDL only in sdl/.
        LayerCase{"platform/engine/x.cpp", "<SDL.h>", false}));

}  // namespace
}  // namespace snack
