#include "shell/overlays.hpp"

#include "platform/motion/argtween.hpp"
#include "shell/game_manager.hpp"
#include "shell/gate.hpp"
#include "shell/play_order.hpp"
#include "shell/rest.hpp"
#include "shell/web_pages.hpp"

namespace snack {

// --- exit dialog ---------------------------------------------------------------------------

void ExitDialog::slide(float x) {
  GameObject& panel = engine().find(kPanel);
  moveTo(panel, ArgTable().set("x", x).set("time", 0.5).set("easetype", "OutBack"));
  // Shown, the dialog alone answers: the menu behind it (Play, the music) takes no press.
  if (x == kShownX)
    engine().pushModal(panel);
  else
    engine().popModal(panel);
}

// Asked again on every frame the key is held: a move identical to the running one goes on as it is.
void ExitDialog::update() {
  if (engine().backHeld()) slide(kShownX);
}

void ExitDialog::YesBtn() {
  Engine& e = engine();
  auto self = std::static_pointer_cast<ExitDialog>(shared_from_this());
  Gate::openPage(e, storePage(e.settings()), [self] { self->slide(kHiddenX); });
}

void ExitDialog::NoBtn() { engine().quit(); }

void ExitDialog::XBtn() { slide(kHiddenX); }

// --- pause menu ----------------------------------------------------------------------------

void Paused_Menu::Paused_Fun() {
  Engine& e = engine();
  e.log("Paused Fun Activate");
  GameObject& panel = e.find(kPanel);
  scaleTo(panel, ArgTable().set("scale", Vec3{1, 1, 1}).set("time", 0.5).set("easeType", "OutBack").set("delay", 0.5));
  GameObject& control = e.find(kControl);
  control.get<ToolkitButton>().setEnabled(false);
  e.find(kResume).get<ToolkitButton>().setEnabled(true);
  // A pause pauses: the scene stands still behind the panel, which alone answers; the panel,
  // this control (its sequences) and the grown-ups' gate its pages ask for go on.
  std::vector<const GameObject*> awake{&panel, &control};
  if (GameObject* gate = e.tryFindAny(Gate::kRoot)) awake.push_back(gate);
  e.holdScene(awake);
  e.pushModal(panel);
}

void Paused_Menu::Resume_Fun() {
  Engine& e = engine();
  e.log("Resume Fun Activate");
  GameObject& panel = e.find(kPanel);
  scaleTo(panel, ArgTable().set("scale", Vec3{0, 0, 0}).set("time", 0.5).set("easeType", "InBack").set("delay", 0.5));
  e.find(kControl).get<ToolkitButton>().setEnabled(true);
  e.find(kResume).get<ToolkitButton>().setEnabled(false);
  // The scene goes on exactly where it stood.
  e.releaseScene();
  e.popModal(panel);
}

namespace {
// What a scene leaves behind when the pause menu opens another scene directly: the plate carried
// alive from station 6 belongs to the final screen only, and the menu brings its own music.
void leaveScene(Engine& e, bool toMainMenu) {
  if (GameObject* plates = e.tryFind("plates")) e.destroy(*plates);
  if (toMainMenu)
    if (GameObject* music = e.tryFind("bg2")) e.destroy(*music);
}
}  // namespace

Sequence Paused_Menu::Home_Fun() {
  engine().log("Go to the Home Screen (MainMenu)");
  co_await wait(1);
  Engine& e = engine();
  leaveScene(e, true);
  loadOrRest(e, "MainMenu");
}

Sequence Paused_Menu::Back_Fun() {
  engine().log("Go to the Previous Page ");
  co_await wait(1);
  Engine& e = engine();
  // The scene the child came from, as the back key: the play order, not the build order (the
  // catch game comes three times in a play). A scene outside the play steps back in the build.
  if (const auto to = backFrom(e.sceneName(), GameManager::Instance().Sceconds)) {
    leaveScene(e, *to == kPlayHome);
    loadOrRest(e, *to);
    co_return;
  }
  const int index = e.buildIndex() - 1;
  const SceneCatalogue& scenes = e.catalogue();
  const bool home = index >= 0 && index < scenes.size() && scenes.nameAt(index) == "MainMenu";
  leaveScene(e, home);
  if (index >= 0 && index < scenes.size())
    loadOrRest(e, scenes.nameAt(index));
  else
    e.loadScene(index);  // says what is wrong with the index
}

Sequence Paused_Menu::Restart_Fun() {
  engine().log("Reload the Current Scene ");
  co_await wait(1);
  Engine& e = engine();
  leaveScene(e, false);
  loadOrRest(e, e.sceneName());
}

void Paused_Menu::Social_Buttons(int button) {
  static constexpr const char* kLogs[] = {"Go To The Facebook Page", "Go To The G+ Page", "Go To The More Games Link"};
  static constexpr const char* kPages[] = {"Facebook_Page", "G_Plus_Page", "More_Page"};
  if (button < 1 || button > 3) return;
  const auto i = static_cast<std::size_t>(button - 1);
  engine().log(kLogs[i]);
  startPage(kPages[i]);
}

// The pages are started by their names, as scene data would call them.
void Paused_Menu::startPage(const std::string& name) {
  if (!engine().registry().call(*this, name)) throw MissingObject("Paused_Menu has no page \"" + name + "\"");
}

void Paused_Menu::openPublisherPage(const std::string& url, const char* what) {
  Engine& e = engine();
  // An empty setting means the publisher has no such page: no dead link, and a line saying so.
  if (url.empty()) {
    e.warn(std::string("no address is set for the publisher's ") + what + ": nothing opens");
    return;
  }
  // The gate is asked here, where the page opens, so a scene that binds a page straight to a
  // button still meets it.
  Gate::openPage(e, url);
}

Sequence Paused_Menu::Facebook_Page() {
  co_await wait(0.5);
  openPublisherPage(engine().settings().socialPage1, "page 1 (setting socialPage1)");
}

Sequence Paused_Menu::G_Plus_Page() {
  co_await wait(0.5);
  openPublisherPage(engine().settings().socialPage2, "page 2 (setting socialPage2)");
}

Sequence Paused_Menu::More_Page() {
  co_await wait(0.5);
  openPublisherPage(developerPage(engine().settings()), "developer page (setting developerId)");
}

void registerOverlays(BehaviourRegistry& registry) {
  registry.add<ExitDialog>("ExitDialog")
      .op("YesBtn", &ExitDialog::YesBtn)
      .op("NoBtn", &ExitDialog::NoBtn)
      .op("XBtn", &ExitDialog::XBtn);
  registry.add<Paused_Menu>("Paused_Menu")
      .op("Paused_Fun", &Paused_Menu::Paused_Fun)
      .op("Resume_Fun", &Paused_Menu::Resume_Fun)
      .op("Home_Fun", &Paused_Menu::Home_Fun)
      .op("Back_Fun", &Paused_Menu::Back_Fun)
      .op("Restart_Fun", &Paused_Menu::Restart_Fun)
      .op("Social_Buttons", &Paused_Menu::Social_Buttons)
      .op("Facebook_Page", &Paused_Menu::Facebook_Page)
      .op("G_Plus_Page", &Paused_Menu::G_Plus_Page)
      .op("More_Page", &Paused_Menu::More_Page);
}

}  // namespace snack
