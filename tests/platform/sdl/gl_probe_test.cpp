// The GL question is asked once per machine and driver: its answer is kept in the data folder,
// and a kept answer is trusted only for the key it was asked under.
#include "platform/sdl/gl_probe.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/game_run.hpp"

namespace snack {
namespace {

namespace fs = std::filesystem;

struct GlProbeCache : ::testing::Test {
  test::ScratchDir scratch{"snack_gl_probe"};
  fs::path file = scratch.path() / "data" / "gl-probe.txt";
  int asked = 0;
  /// The child's answer, counted.
  auto probe(std::optional<bool> answer) {
    return [this, answer] {
      ++asked;
      return answer;
    };
  }
};

TEST_F(GlProbeCache, AKeptAnswerSparesTheChildAndAChangedKeyAsksAgain) {
  // The first start asks and keeps the answer; the next starts on the same key do not ask.
  EXPECT_EQ(cachedGlAnswer(file, "key 1", probe(true)), std::optional<bool>(true));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(test::slurp(file), "key 1\ny\n");
  EXPECT_EQ(cachedGlAnswer(file, "key 1", probe(false)), std::optional<bool>(true));
  EXPECT_EQ(cachedGlAnswer(file, "key 1", probe(false)), std::optional<bool>(true));
  EXPECT_EQ(asked, 1);
  // A new driver or display: asked again, and that answer kept.
  EXPECT_EQ(cachedGlAnswer(file, "key 2", probe(false)), std::optional<bool>(false));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(cachedGlAnswer(file, "key 2", probe(true)), std::optional<bool>(false));
  EXPECT_EQ(asked, 2);
}

TEST_F(GlProbeCache, AFileThatIsNotAClearAnswerIsAskedAgainAndMadeAnew) {
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"no answer", "key\n"},
      {"another answer", "key\nmaybe\n"},
      {"binary junk", std::string("\0\xff\n\x01", 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    scratch.write("data/gl-probe.txt", c.text);
    asked = 0;
    EXPECT_EQ(cachedGlAnswer(file, "key", probe(false)), std::optional<bool>(false));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(test::slurp(file), "key\nn\n");
  }
  // A folder where the file should be: asked every time, nothing written, no error.
  fs::remove(file);
  fs::create_directories(file);
  asked = 0;
  EXPECT_EQ(cachedGlAnswer(file, "key", probe(true)), std::optional<bool>(true));
  EXPECT_EQ(cachedGlAnswer(file, "key", probe(true)), std::optional<bool>(true));
  EXPECT_EQ(asked, 2);
}

TEST_F(GlProbeCache, NoAnswerIsKeptWhenTheChildCouldNotTellAndNoFileMeansAskingEveryTime) {
  EXPECT_EQ(cachedGlAnswer(file, "key", probe(std::nullopt)), std::nullopt);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(cachedGlAnswer(file, "key", probe(true)), std::optional<bool>(true));
  EXPECT_EQ(asked, 2);
  // Without a data folder nothing is kept.
  EXPECT_EQ(cachedGlAnswer({}, "key", probe(false)), std::optional<bool>(false));
  EXPECT_EQ(cachedGlAnswer({}, "key", probe(false)), std::optional<bool>(false));
  EXPECT_EQ(asked, 4);
}

TEST_F(GlProbeCache, TheKeyFollowsTheDisplayAndTheVariablesThatChooseTheDriver) {
  const char* old = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  const std::string saved = old ? old : "";
  const std::string before = glProbeKey();
  EXPECT_EQ(glProbeKey(), before);  // the same machine, the same key
  ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  const std::string changed = glProbeKey();
  if (old) ::setenv("LIBGL_ALWAYS_SOFTWARE", saved.c_str(), 1);
  else ::unsetenv("LIBGL_ALWAYS_SOFTWARE");
  EXPECT_NE(changed, before);
  EXPECT_NE(before.find("sdl 2."), std::string::npos) << before;
  EXPECT_EQ(before.find('\n'), std::string::npos) << before;  // one line in the file
}

}  // namespace
}  // namespace snack
