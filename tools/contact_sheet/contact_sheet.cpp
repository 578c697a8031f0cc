// Tiles screenshots into one picture with a caption under each: the contact sheet of a play
// (scripts/contact-sheet makes the shots and the list). Shots come in groups (a scene visit's
// start, middle and end); a group never breaks across rows, and groups stand apart from
// each other more than the shots inside one.
//
//   contact_sheet [--width PX] [--group N] [--per-row N] [--title TEXT] [--font FILE] OUT.png LIST
//
// LIST has one line per shot, in order: the PNG file, then up to two caption lines, separated
// by tabs. Shots of another size are scaled to PX wide, keeping their shape.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string sdlError() { return SDL_GetError(); }

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

struct FontClose {
  void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};
using Font = std::unique_ptr<TTF_Font, FontClose>;

struct Shot {
  std::string file;
  std::vector<std::string> caption;  // at most two lines
  int line = 0;                      // in the list, for messages
};

struct Layout {
  int width = 180;   // of one shot, pixels
  int group = 3;     // shots per group
  int perRow = 4;    // groups per row
  std::string title;
  std::string font;  // empty: DejaVu Sans Bold where the usual systems keep it
};

// Same fallbacks as the game's own text: Debian, Arch, Fedora.
constexpr std::array kFonts = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/dejavu-sans-fonts/DejaVuSans-Bold.ttf",
};

Font openFont(const std::string& asked, int px) {
  std::vector<std::string> tried;
  if (!asked.empty()) tried.push_back(asked);
  else tried.assign(kFonts.begin(), kFonts.end());
  for (const auto& path : tried) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    if (TTF_Font* f = TTF_OpenFont(path.c_str(), px)) return Font(f);
  }
  std::string list;
  for (const auto& p : tried) list += (list.empty() ? "" : ", ") + p;
  throw Failure("no font (tried " + list + ")");
}

std::vector<Shot> readList(const std::string& file) {
  std::ifstream in(file);
  if (!in) throw Failure("cannot read " + file);
  std::vector<Shot> shots;
  std::string text;
  for (int n = 1; std::getline(in, text); ++n) {
    if (text.empty()) continue;
    std::vector<std::string> fields;
    std::stringstream ss(text);
    for (std::string f; std::getline(ss, f, '\t');) fields.push_back(f);
    if (fields.empty() || fields[0].empty()) throw Failure(file + ":" + std::to_string(n) + ": no picture named");
    if (fields.size() > 3) throw Failure(file + ":" + std::to_string(n) + ": more than two caption lines");
    shots.push_back({fields[0], {fields.begin() + 1, fields.end()}, n});
  }
  if (shots.empty()) throw Failure(file + ": no pictures listed");
  return shots;
}

Surface newSheet(int w, int h) {
  Surface s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!s) throw Failure("cannot make a " + std::to_string(w) + "x" + std::to_string(h) + " picture: " + sdlError());
  return s;
}

/// The shot as a w x h picture in the sheet's format, scaled smoothly when its size differs.
Surface loadShot(const Shot& shot, int w, int h) {
  Surface raw(IMG_Load(shot.file.c_str()));
  if (!raw) throw Failure("line " + std::to_string(shot.line) + ": cannot read " + shot.file + ": " + sdlError());
  Surface argb(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_ARGB8888, 0));
  if (!argb) throw Failure(shot.file + ": " + sdlError());
  if (argb->w == w && argb->h == h) return argb;
  Surface scaled = newSheet(w, h);
  if (SDL_SoftStretchLinear(argb.get(), nullptr, scaled.get(), nullptr) != 0)
    throw Failure(shot.file + ": cannot scale: " + sdlError());
  return scaled;
}

void fill(SDL_Surface* s, int x, int y, int w, int h, Uint8 r, Uint8 g, Uint8 b) {
  const SDL_Rect rect{x, y, w, h};
  SDL_FillRect(s, &rect, SDL_MapRGB(s->format, r, g, b));
}

/// Draws `text` centred on `cx` with its top at `y`, cut with an ellipsis to `maxW` pixels.
void caption(SDL_Surface* sheet, TTF_Font* font, std::string text, int cx, int y, int maxW, SDL_Color color) {
  if (text.empty()) return;
  int w = 0, h = 0;
  while (TTF_SizeUTF8(font, text.c_str(), &w, &h) == 0 && w > maxW && text.size() > 1) {
    // Drop whole UTF-8 characters from the end.
    std::size_t cut = text.size() - (text.size() >= 3 && text.compare(text.size() - 3, 3, "...") == 0 ? 4 : 1);
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text = text.substr(0, cut) + "...";
  }
  Surface rendered(TTF_RenderUTF8_Blended(font, text.c_str(), color));
  if (!rendered) throw Failure("cannot draw the caption \"" + text + "\": " + sdlError());
  SDL_Rect at{cx - rendered->w / 2, y, rendered->w, rendered->h};
  SDL_BlitSurface(rendered.get(), nullptr, sheet, &at);
}

void makeSheet(const Layout& L, const std::vector<Shot>& shots, const std::string& out) {
  // The shots' shape comes from the first one.
  Surface first(IMG_Load(shots.front().file.c_str()));
  if (!first) throw Failure("cannot read " + shots.front().file + ": " + sdlError());
  const int w = L.width;
  const int h = std::max(1, static_cast<int>(static_cast<long long>(first->h) * w / std::max(1, first->w)));
  first.reset();

  const int big = std::max(11, w / 13), small = std::max(9, w / 17), titlePx = std::max(14, w / 8);
  Font bold = openFont(L.font, big), light = openFont(L.font, small), heading = openFont(L.font, titlePx);
  TTF_SetFontStyle(light.get(), TTF_STYLE_NORMAL);

  const int gap = std::max(2, w / 60);       // between the shots of a group
  const int groupGap = std::max(8, w / 8);   // between groups
  const int margin = groupGap;
  const int captionH = TTF_FontLineSkip(bold.get()) + TTF_FontLineSkip(light.get()) + 4;
  const int cellH = h + 2 + captionH;
  const int groupW = L.group * w + (L.group - 1) * gap;
  const int groups = static_cast<int>((shots.size() + L.group - 1) / L.group);
  const int perRow = std::min(L.perRow, groups);
  const int rows = (groups + perRow - 1) / perRow;
  const int titleH = L.title.empty() ? 0 : TTF_FontLineSkip(heading.get()) + margin / 2;
  const int sheetW = 2 * margin + perRow * groupW + (perRow - 1) * groupGap;
  const int sheetH = 2 * margin + titleH + rows * cellH + (rows - 1) * (groupGap / 2);

  Surface sheet = newSheet(sheetW, sheetH);
  fill(sheet.get(), 0, 0, sheetW, sheetH, 0xf4, 0xf1, 0xea);
  const SDL_Color ink{0x22, 0x22, 0x22, 0xff}, grey{0x66, 0x66, 0x66, 0xff};
  if (!L.title.empty()) caption(sheet.get(), heading.get(), L.title, sheetW / 2, margin, sheetW - 2 * margin, ink);

  for (std::size_t i = 0; i < shots.size(); ++i) {
    const int g = static_cast<int>(i) / L.group, k = static_cast<int>(i) % L.group;
    const int x = margin + (g % perRow) * (groupW + groupGap) + k * (w + gap);
    const int y = margin + titleH + (g / perRow) * (cellH + groupGap / 2);
    Surface pic = loadShot(shots[i], w, h);
    fill(sheet.get(), x - 1, y - 1, w + 2, h + 2, 0x99, 0x99, 0x99);  // a thin frame
    SDL_Rect at{x, y, w, h};
    SDL_BlitSurface(pic.get(), nullptr, sheet.get(), &at);
    const auto& c = shots[i].caption;
    int ty = y + h + 3;
    if (!c.empty()) caption(sheet.get(), bold.get(), c[0], x + w / 2, ty, w, ink);
    ty += TTF_FontLineSkip(bold.get());
    if (c.size() > 1) caption(sheet.get(), light.get(), c[1], x + w / 2, ty, w, grey);
  }
  if (IMG_SavePNG(sheet.get(), out.c_str()) != 0) throw Failure("cannot write " + out + ": " + sdlError());
  std::cout << out << ": " << sheetW << "x" << sheetH << ", " << shots.size() << " pictures\n";
}

int positive(const std::string& opt, const std::string& v, int most) {
  try {
    std::size_t used = 0;
    const int n = std::stoi(v, &used);
    if (used == v.size() && n >= 1 && n <= most) return n;
  } catch (const std::exception&) {
  }
  throw Failure(opt + ": expected a whole number from 1 to " + std::to_string(most) + ", got \"" + v + "\"");
}

constexpr const char* kUsage =
    "usage: contact_sheet [--width PX] [--group N] [--per-row N] [--title TEXT] [--font FILE] OUT.png LIST\n"
    "  LIST: one line per picture: FILE<tab>CAPTION<tab>SECOND CAPTION LINE\n";

}  // namespace

int main(int argc, char** argv) {
  Layout L;
  std::vector<std::string> positional;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      auto value = [&]() -> std::string {
        if (i + 1 >= argc) throw Failure(a + ": expected a value");
        return argv[++i];
      };
      if (a == "--help" || a == "-h") {
        std::cout << kUsage;
        return 0;
      } else if (a == "--width") L.width = positive(a, value(), 2048);
      else if (a == "--group") L.group = positive(a, value(), 64);
      else if (a == "--per-row") L.perRow = positive(a, value(), 64);
      else if (a == "--title") L.title = value();
      else if (a == "--font") L.font = value();
      else if (a.size() > 1 && a[0] == '-') throw Failure("unknown option " + a);
      else positional.push_back(a);
    }
    if (positional.size() != 2) throw Failure("expected OUT.png and LIST");
  } catch (const Failure& e) {
    std::cerr << "contact_sheet: " << e.what() << "\n" << kUsage;
    return 2;
  }

  int status = 0;
  if (SDL_Init(0) != 0 || TTF_Init() != 0 || (IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) {
    std::cerr << "contact_sheet: cannot start SDL: " << sdlError() << "\n";
    return 1;
  }
  try {
    makeSheet(L, readList(positional[1]), positional[0]);
  } catch (const std::exception& e) {
    std::cerr << "contact_sheet: " << e.what() << "\n";
    status = 1;
  }
  IMG_Quit();
  TTF_Quit();
  SDL_Quit();
  return status;
}
