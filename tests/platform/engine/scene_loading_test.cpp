// Scene loading with long lists: from the file to the first frame, every entry of a list of
// 20,000 is read, in order, its names resolved and its behaviours started; and the cost grows
// with the length of the list, not with its square.
#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/components.hpp"
#include "platform/scene/scene.hpp"
#include "shell/scale_trigger.hpp"
#include "support/game_run.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

// Timing checks run only where timings mean something: optimised, without sanitizers.
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
constexpr bool kOptimised = true;
#else
constexpr bool kOptimised = false;
#endif

std::string list(int n, const std::function<std::string(int)>& entry) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (i) out += ',';
    out += entry(i);
  }
  return out;
}
std::string quoted(int i) { return "\"o" + std::to_string(i) + "\""; }
std::string oName(int i) { return "o" + std::to_string(i); }

// A trigger that watches `names` for a scale they never reach: started, and harmless.
std::string trigger(const std::string& names, int reaches = 10) {
  return R"({"type": "ScaleTrigger", "fields": {"group": "g", "reaches": )" + std::to_string(reaches) +
         R"(, "watch": [)" + names + "]}}";
}

std::vector<const ScaleTrigger*> triggersOn(const GameObject& o) {
  std::vector<const ScaleTrigger*> out;
  for (auto& c : o.components())
    if (auto* t = dynamic_cast<const ScaleTrigger*>(c.get())) out.push_back(t);
  return out;
}

struct Loaded {
  test::Headless& h;
  const SceneData& data;
  int n;
  // The scene's own objects, in the order they were made.
  std::vector<GameObject*> objects() const { return h.engine().objects(); }
};

struct ListKind {
  const char* name;
  std::function<std::string(int n)> scene;
  std::function<void(const Loaded&)> check;
};

const ListKind kKinds[] = {
    {"BehavioursOnOneObject",
     [](int n) {
       return R"({"objects": [{"name": "o0", "behaviours": [)" + list(n, [](int i) { return trigger(quoted(0), i); }) +
              R"(]}], "groups": {"g": []}})";
     },
     [](const Loaded& l) {
       const auto triggers = triggersOn(l.h.obj("o0"));
       ASSERT_EQ(triggers.size(), static_cast<std::size_t>(l.n));
       for (int i = 0; i < l.n; ++i) {
         ASSERT_EQ(triggers[i]->reaches, static_cast<float>(i)) << i;
         ASSERT_EQ(triggers[i]->watch.at(0).get(), &l.h.obj("o0")) << i;
       }
     }},
    {"Objects",
     [](int n) {
       return R"({"objects": [)" +
              list(n, [](int i) { return R"({"name": )" + quoted(i) + R"(, "sprite": {"sprite": "bowl"}})"; }) + "]}";
     },
     [](const Loaded& l) {
       const auto objs = l.objects();
       ASSERT_EQ(objs.size(), static_cast<std::size_t>(l.n));
       for (int i = 0; i < l.n; ++i) {
         ASSERT_EQ(objs[i]->name(), oName(i));
         ASSERT_NE(objs[i]->tryGet<SpriteRenderer>(), nullptr) << i;
       }
     }},
    {"ChildrenOfOneObject",
     [](int n) {
       return R"({"objects": [{"name": "root", "children": [)" +
              list(n, [](int i) { return R"({"name": )" + quoted(i) + "}"; }) + "]}]}";
     },
     [](const Loaded& l) {
       const auto& children = l.h.obj("root").transform().children();
       ASSERT_EQ(children.size(), static_cast<std::size_t>(l.n));
       for (int i = 0; i < l.n; ++i) ASSERT_EQ(children[i]->name(), oName(i));
     }},
    {"NamesInOneField",
     [](int n) {
       return R"({"objects": [)" + list(n, [](int i) { return R"({"name": )" + quoted(i) + "}"; }) +
              R"(, {"name": "hint", "behaviours": [)" + trigger(list(n, quoted)) + R"(]}], "groups": {"g": []}})";
     },
     [](const Loaded& l) {
       const auto objs = l.objects();
       const auto& watch = triggersOn(l.h.obj("hint")).at(0)->watch;
       ASSERT_EQ(watch.size(), static_cast<std::size_t>(l.n));
       for (int i = 0; i < l.n; ++i) ASSERT_EQ(watch[i].get(), objs[i]) << i;
     }},
    {"ObjectsNamingTheNext",
     [](int n) {
       return R"({"objects": [)" + list(n, [n](int i) {
                return R"({"name": )" + quoted(i) + R"(, "behaviours": [)" + trigger(quoted((i + 1) % n)) + "]}";
              }) + R"(], "groups": {"g": []}})";
     },
     [](const Loaded& l) {
       const auto objs = l.objects();
       ASSERT_EQ(objs.size(), static_cast<std::size_t>(l.n));
       for (int i = 0; i < l.n; ++i) ASSERT_EQ(triggersOn(*objs[i]).at(0)->watch.at(0).get(), objs[(i + 1) % l.n]) << i;
     }},
    {"AnimatorClips",
     [](int n) {
       return R"({"objects": [{"name": "o0", "sprite": {"sprite": "bowl"}, "animator": {"clips": [)" +
              list(n, [](int i) { return R"({"name": "c)" + std::to_string(i) + R"(", "frames": ["bowl"]})"; }) +
              R"(], "default": "c)" + std::to_string(n - 1) + R"(", "playOnStart": true}}]})";
     },
     [](const Loaded& l) {
       const auto& a = l.h.get<SpriteAnimator>("o0");
       ASSERT_EQ(a.clips.size(), static_cast<std::size_t>(l.n));
       for (int i = 0; i < l.n; ++i) ASSERT_EQ(a.clips[i].name, "c" + std::to_string(i));
       ASSERT_NE(a.currentClip(), nullptr);
       EXPECT_EQ(a.currentClip()->name, "c" + std::to_string(l.n - 1));
     }},
    {"TweensOfOneGroup",
     [](int n) {
       return R"({"objects": [{"name": "o0"}], "groups": {"g": [)" + list(n, [](int i) {
                return R"({"target": "o0", "property": "x", "to": )" + std::to_string(i % 1000) + "}";
              }) + "]}}";
     },
     [](const Loaded& l) {
       const auto& tweens = l.data.groups.at("g");
       ASSERT_EQ(tweens.size(), static_cast<std::size_t>(l.n));
       for (int i = 0; i < l.n; ++i) ASSERT_EQ(tweens[i].to.x, static_cast<float>(i % 1000)) << i;
       l.h.engine().startGroup("g");
       EXPECT_EQ(l.h.engine().tweens().count(), static_cast<std::size_t>(l.n));
     }},
    {"KeptAliveChildren",
     [](int n) {
       return R"({"objects": [{"name": "root", "children": [)" +
              list(n, [](int i) { return R"({"name": )" + quoted(i) + R"(, "keepAlive": true})"; }) + "]}]}";
     },
     [](const Loaded& l) {
       SceneData next;
       next.name = "Next";
       l.h.engine().loadSceneNow(next);
       l.h.frame();
       const auto& children = l.h.obj("root").transform().children();
       ASSERT_EQ(children.size(), static_cast<std::size_t>(l.n));
       for (int i = 0; i < l.n; ++i) {
         ASSERT_EQ(children[i]->name(), oName(i));
         ASSERT_TRUE(children[i]->keptAlive()) << i;
       }
     }},
};

void PrintTo(const ListKind& kind, std::ostream* os) { *os << kind.name; }

class LongLists : public ::testing::TestWithParam<ListKind> {
 protected:
  test::Headless h;
  test::ScratchDir scratch{"snack_long_lists"};
  SceneData data;

  // From the file to the end of the first frame.
  void load(int n) {
    const auto file = scratch.write("scenes/Long.json", GetParam().scene(n));
    data = SceneLoader(h.registry(), h.assets()).loadFile(file);
    h.engine().loadSceneNow(data);
    h.frame();
  }
  // Back to nothing, kept-alive objects too, so the next load starts alike.
  void clear() {
    if (GameObject* kept = h.engine().tryFindAny("root"); kept && kept->keptAlive()) h.engine().destroy(*kept);
    h.frame();
    SceneData empty;
    empty.name = "Empty";
    h.engine().loadSceneNow(empty);
    h.frame();
  }
  static double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  }
  // The least processor time of a few loads: this thread's own, so other work on the machine
  // does not count, and the least, so a cold cache or a migration does not either.
  double bestLoadSeconds(int n, int tries) {
    double best = 1e9;
    for (int i = 0; i < tries; ++i) {
      clear();
      const double t0 = threadSeconds();
      load(n);
      best = std::min(best, threadSeconds() - t0);
    }
    return best;
  }
};

TEST_P(LongLists, TwentyThousandEntriesAllLoadInOrderAndTheFirstFrameRuns) {
  constexpr int n = 20'000;
  load(n);
  EXPECT_EQ(h.errors(), std::vector<std::string>{});
  GetParam().check({h, data, n});
}

TEST_P(LongLists, TheLoadGrowsInStepWithTheList) {
  if (!kOptimised) GTEST_SKIP() << "timings are read in optimised builds without sanitizers";
  // Sixteen times the entries: linear work takes 16 to some 40 times as long (a large scene
  // misses the caches more), a look over the list for each entry of it 256 times (110 to 180
  // times here for the names, clips and kept-alive trees it once did that for). A parse that
  // did so is caught by json_check_test, where nothing else hides it.
  load(32'000);  // the heap grown once, so no timed load pays for it
  const double small = bestLoadSeconds(2'000, 5), large = bestLoadSeconds(32'000, 3);
  EXPECT_LT(large / small, 96.0) << "2,000 entries: " << small * 1e3 << " ms, 32,000: " << large * 1e3 << " ms";
}

TEST(KeepAlive, AChildWrittenKeptAliveKeepsItsWholeTreeTheSiblingsAfterItToo) {
  test::Headless h;
  h.loadJsonScenes({{"A", R"({"objects": [{"name": "root", "children": [
                        {"name": "before"}, {"name": "kept", "keepAlive": true}, {"name": "after",
                         "children": [{"name": "leaf"}]}]}, {"name": "other"}]})"},
                    {"B", "{}"}});
  h.engine().loadSceneNow("B");
  h.frame();
  for (const char* name : {"root", "before", "kept", "after", "leaf"}) EXPECT_EQ(h.count(name), 1) << name;
  EXPECT_EQ(h.count("other"), 0);
  EXPECT_EQ(h.obj("after").transform().parent(), &h.obj("root"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, LongLists, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace snack
