// What the game reads of an art file before decoding it: sizes, faults, caps, and the
// crop's editing of an SVG's root element.
#include "platform/services/art_file.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "temp_dir.hpp"

namespace snack {
namespace {

namespace fs = std::filesystem;
using testing_files::TempDir;

std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// A PNG's signature and IHDR chunk claiming w x h pixels (the pixels themselves need not follow).
std::string pngHeader(std::uint32_t w, std::uint32_t h) {
  return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(w) + be32(h) + std::string("\x08\x06\0\0\0", 5);
}

struct Expect {
  std::optional<std::pair<float, float>> pixels;
  std::string problem;
};

void expectSize(const ArtSize& got, const Expect& want) {
  EXPECT_EQ(got.problem, want.problem);
  ASSERT_EQ(got.pixels.has_value(), want.pixels.has_value());
  if (got.pixels) {
    EXPECT_FLOAT_EQ(got.pixels->first, want.pixels->first);
    EXPECT_FLOAT_EQ(got.pixels->second, want.pixels->second);
  }
}

TEST(ArtFile, AnSvgsBadSizeOrViewBoxIsOneFaultSaidPlainly) {
  struct Case {
    const char* what;
    std::string root;
    Expect want;
  };
  const std::string none;
  const std::vector<Case> cases = {
      {"good", R"(<svg width="760" height="1340" viewBox="0 0 760 1340">)", {std::pair{760.0f, 1340.0f}, none}},
      {"viewBox nan", R"(<svg viewBox="nan">)", {std::nullopt, R"(its viewBox "nan" is not four numbers)"}},
      {"viewBox of four nans", R"(<svg viewBox="nan nan nan nan">)",
       {std::nullopt, R"(its viewBox "nan nan nan nan" is not four numbers)"}},
      {"viewBox infinite", R"(<svg viewBox="0 0 inf 10">)", {std::nullopt, R"(its viewBox "0 0 inf 10" is not four numbers)"}},
      {"viewBox past a float", R"(<svg viewBox="0 0 1e39 10">)",
       {std::nullopt, R"(its viewBox "0 0 1e39 10" is not four numbers)"}},
      {"viewBox of three numbers", R"(<svg viewBox="0 0 10">)", {std::nullopt, R"(its viewBox "0 0 10" is not four numbers)"}},
      {"viewBox 0 0 0 0", R"(<svg viewBox="0 0 0 0">)", {std::nullopt, R"(its viewBox "0 0 0 0" has no area)"}},
      {"viewBox of negative width", R"(<svg width="100" height="100" viewBox="0 0 -100 100">)",
       {std::nullopt, R"(its viewBox "0 0 -100 100" has no area)"}},
      {"viewBox huge", R"(<svg viewBox="0 0 1e30 1e30">)",
       {std::nullopt, "it is 1e+30 x 1e+30 pixels, more than 4096 x 4096"}},
      {"width nan", R"(<svg width="nan" height="100">)", {std::nullopt, R"(its width "nan" is not a length above 0)"}},
      {"width 0", R"(<svg width="0" height="100">)", {std::nullopt, R"(its width "0" is not a length above 0)"}},
      {"height negative", R"(<svg width="10" height="-5px">)", {std::nullopt, R"(its height "-5px" is not a length above 0)"}},
      {"height past a float", R"(<svg width="10" height="1e39">)",
       {std::nullopt, R"(its height "1e39" is not a length above 0)"}},
      {"width unparsable", R"(<svg width="--4" height="10">)", {std::nullopt, R"(its width "--4" is not a length above 0)"}},
      {"size over the cap", R"(<svg width="5000" height="10">)", {std::nullopt, "it is 5000 x 10 pixels, more than 4096 x 4096"}},
      {"one length past the cap by the viewBox's shape", R"(<svg width="100" viewBox="0 0 1 1000">)",
       {std::nullopt, "it is 100 x 100000 pixels, more than 4096 x 4096"}},
      {"at the cap", R"(<svg width="4096" height="4096">)", {std::pair{4096.0f, 4096.0f}, none}},
      // Not faults: the drawing's own size decides, as it always did.
      {"a keyword size", R"(<svg width="auto" height="auto" viewBox="0 0 30 40">)", {std::pair{30.0f, 40.0f}, none}},
      {"no size at all", R"(<svg xmlns="http://www.w3.org/2000/svg">)", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expectSize(svgArtSize(c.root + "</svg>"), c.want);
  }
}

TEST(ArtFile, APngsSizeComesFromItsHeader) {
  struct Case {
    const char* what;
    std::string head;
    Expect want;
  };
  const std::vector<Case> cases = {
      {"good", pngHeader(640, 480), {std::pair{640.0f, 480.0f}, ""}},
      {"20000 x 20000", pngHeader(20000, 20000), {std::nullopt, "it is 20000 x 20000 pixels, more than 4096 x 4096"}},
      {"4097 wide", pngHeader(4097, 1), {std::nullopt, "it is 4097 x 1 pixels, more than 4096 x 4096"}},
      {"largest the header holds", pngHeader(0xffffffffu, 0xffffffffu),
       {std::nullopt, "it is 4.29497e+09 x 4.29497e+09 pixels, more than 4096 x 4096"}},
      {"no pixels", pngHeader(0, 5), {std::nullopt, "its PNG header gives a size of 0 x 5"}},
      {"cut inside the header", pngHeader(10, 10).substr(0, 20), {std::nullopt, "it has no PNG header"}},
      {"only the signature", pngHeader(10, 10).substr(0, 8), {std::nullopt, "it has no PNG header"}},
      {"another format", "GIF89a" + std::string(30, '\0'), {std::nullopt, "it has no PNG header"}},
      {"empty", "", {std::nullopt, "it has no PNG header"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expectSize(pngArtSize(c.head), c.want);
  }
}

struct ArtFiles : TempDir {};

TEST_F(ArtFiles, AFileOverItsByteCapIsLeftUnread) {
  // Sparse files: the size is the fault, whatever the bytes.
  auto sized = [&](const char* name, std::uintmax_t bytes, const std::string& head) {
    write(dir / name, head);
    fs::resize_file(dir / name, bytes);
    return readArtSize(dir / name);
  };
  expectSize(sized("big.png", kMaxPngBytes + 1, pngHeader(10, 10)), {std::nullopt, "its file is 8388609 bytes, more than 8388608"});
  expectSize(sized("edge.png", kMaxPngBytes, pngHeader(10, 10)), {std::pair{10.0f, 10.0f}, ""});
  expectSize(sized("big.svg", kMaxSvgBytes + 1, R"(<svg width="10" height="10">)"),
             {std::nullopt, "its file is 2097153 bytes, more than 2097152"});
  // The extension decides the format, in any case.
  expectSize(sized("shout.SVG", 100, R"(<svg width="10" height="20">)"), {std::pair{10.0f, 20.0f}, ""});
  expectSize(readArtSize(dir / "missing.png"), {});
}

TEST_F(ArtFiles, TheCropOfAFileIsItsDrawingNarrowedAndNothingWhenItCannotBeRead) {
  write(dir / "art.svg", R"(<svg viewBox="0 0 100 100"><rect/></svg>)");
  EXPECT_EQ(croppedSvg(dir / "art.svg", {200, 200}, {50, 0, 100, 20}),
            R"(<svg width="100" height="20" viewBox="25.000000 0.000000 50.000000 10.000000" preserveAspectRatio="none"><rect/></svg>)");
  EXPECT_EQ(croppedSvg(dir / "missing.svg", {200, 200}, {0, 0, 10, 10}), std::nullopt);
  write(dir / "plain.svg", "<svg><rect/></svg>");  // nothing to narrow by
  EXPECT_EQ(croppedSvg(dir / "plain.svg", {200, 200}, {0, 0, 10, 10}), std::nullopt);
}

TEST_F(ArtFiles, AnSvgsRootIsLookedForInItsHeadOnlyWhereverItsReadsEnd) {
  // The head is read a little at a time: a root cut by the end of a read is read on; one
  // that ends past the head's 256 KiB gives no size, as the drawing then decides.
  const std::string root = R"(<svg width="30" height="40">)";
  auto withComment = [&](std::size_t commentBytes) {
    return "<!--" + std::string(commentBytes, '-').replace(0, 5, " <svg") + "-->" + root + "<rect/></svg>";
  };
  const struct {
    const char* what;
    std::size_t comment;
    Expect want;
  } cases[] = {
      {"in the first read", 10, {std::pair{30.0f, 40.0f}, ""}},
      {"cut by the first read's end", 4096 - 7 - 10, {std::pair{30.0f, 40.0f}, ""}},
      {"several reads on", 100'000, {std::pair{30.0f, 40.0f}, ""}},
      {"ending at the head's end", kSvgHeadBytes - 7 - root.size(), {std::pair{30.0f, 40.0f}, ""}},
      {"ending a byte past it", kSvgHeadBytes - 7 - root.size() + 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write(dir / "a.svg", withComment(c.comment));
    expectSize(readArtSize(dir / "a.svg"), c.want);
  }
}

TEST(ArtFile, TheRootIsFoundByAPlainScanWhateverTheLengthOfAValue) {
  // Long enough to overflow the stack of a recursive matcher many times over.
  const std::string longValue(1 << 20, 'a');
  const std::string svg = "<?xml version=\"1.0\"?><!-- <svg width='1'> --><svg  data-note=\"" + longValue +
                          "\" width='30' height=\"40\"><rect/></svg>";
  const auto root = findSvgRoot(svg);
  ASSERT_TRUE(root);
  ASSERT_EQ(root->attributes.size(), 3u);
  EXPECT_EQ(root->attributes[0].value.size(), longValue.size());
  EXPECT_EQ(root->find("width")->value, "30");
  EXPECT_EQ(svg.substr(root->open, 5), "<svg ");
  EXPECT_EQ(svg[root->close], '>');
  expectSize(svgArtSize(svg), {std::pair{30.0f, 40.0f}, ""});

  for (const char* bad : {"<svg width=\"5", "<svg width=5>", "<html width=\"5\">", "<svg", "<!-- <svg>", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(findSvgRoot(bad));
  }
}

TEST(ArtFile, TheCropNarrowsTheRootsViewBoxAndKeepsTheRest) {
  struct Case {
    const char* what;
    std::string svg;
    std::pair<int, int> whole;
    PixelRect part;
    std::optional<std::string> want;
  };
  const std::string set = R"( width="50" height="25" viewBox="25.000000 50.000000 50.000000 25.000000" preserveAspectRatio="none")";
  const std::vector<Case> cases = {
      {"by the viewBox", R"(<svg xmlns="x" width="100" height="100" viewBox="0 0 100 100"><rect/></svg>)", {100, 100},
       {25, 50, 50, 25}, R"(<svg xmlns="x")" + set + "><rect/></svg>"},
      {"viewBox with commas, drawn at twice its size", R"(<svg viewBox="10,20,100,100"><g/></svg>)", {200, 200},
       {50, 100, 100, 50},
       R"(<svg width="100" height="50" viewBox="35.000000 70.000000 50.000000 25.000000" preserveAspectRatio="none"><g/></svg>)"},
      {"by width and height alone", R"(<svg width="100px" height="100px" preserveAspectRatio='xMidYMid'><g/></svg>)",
       {100, 100}, {25, 50, 50, 25},
       R"(<svg width="50" height="25" viewBox="25.000000 50.000000 50.000000 25.000000" preserveAspectRatio="none"><g/></svg>)"},
      {"a long attribute kept whole", "<svg data-a=\"" + std::string(60000, ' ') + "\" viewBox=\"0 0 100 100\"></svg>",
       {100, 100}, {25, 50, 50, 25},
       "<svg data-a=\"" + std::string(60000, ' ') + "\"" +
           R"( width="50" height="25" viewBox="25.000000 50.000000 50.000000 25.000000" preserveAspectRatio="none"></svg>)"},
      {"an attribute's name inside a value is text", R"(<svg style=" width='3'" viewBox="0 0 100 100"></svg>)", {100, 100},
       {0, 0, 100, 100},
       R"(<svg style=" width='3'" width="100" height="100" viewBox="0.000000 0.000000 100.000000 100.000000" preserveAspectRatio="none"></svg>)"},
      {"a comment before the root", R"(<!-- <svg viewBox="0 0 1 1"> --><svg viewBox="0 0 100 100"></svg>)", {100, 100},
       {0, 0, 10, 10},
       R"(<!-- <svg viewBox="0 0 1 1"> --><svg width="10" height="10" viewBox="0.000000 0.000000 10.000000 10.000000" preserveAspectRatio="none"></svg>)"},
      {"an attribute right after a removed one's quote keeps a blank before it",
       R"(<svg width="100"h="1" viewBox="0 0 100 100"></svg>)", {100, 100}, {0, 0, 100, 100},
       R"(<svg h="1" width="100" height="100" viewBox="0.000000 0.000000 100.000000 100.000000" preserveAspectRatio="none"></svg>)"},
      {"no viewBox or size", R"(<svg xmlns="x"></svg>)", {100, 100}, {0, 0, 10, 10}, std::nullopt},
      {"a viewBox of no area", R"(<svg viewBox="0 0 0 0"></svg>)", {100, 100}, {0, 0, 10, 10}, std::nullopt},
      {"an infinite viewBox", R"(<svg viewBox="0 0 inf inf"></svg>)", {100, 100}, {0, 0, 10, 10}, std::nullopt},
      {"a root that closes itself", R"(<svg viewBox="0 0 100 100"/>)", {100, 100}, {0, 0, 10, 10}, std::nullopt},
      {"an empty part", R"(<svg viewBox="0 0 100 100"></svg>)", {100, 100}, {0, 0, 0, 10}, std::nullopt},
      {"no whole size", R"(<svg viewBox="0 0 100 100"></svg>)", {0, 100}, {0, 0, 10, 10}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto got = narrowedSvg(c.svg, c.whole, c.part);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_EQ(*got, *c.want);
    }
  }
  // A huge viewBox is written whole, however many digits it takes.
  const auto huge = narrowedSvg(R"(<svg viewBox="-1e300 -1e300 1e300 1e300"></svg>)", {100, 100}, {0, 0, 10, 10});
  ASSERT_TRUE(huge);
  EXPECT_TRUE(huge->starts_with(R"(<svg width="10" height="10" viewBox="-1000)")) << *huge;
  EXPECT_TRUE(huge->ends_with(R"(.000000" preserveAspectRatio="none"></svg>)")) << *huge;
  EXPECT_GT(huge->size(), 1200u);
}

}  // namespace
}  // namespace snack
