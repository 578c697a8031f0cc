/*
 * Picks and shows an advert for a numbered sequence, falling back once to the sequence's failover
 * network when the chosen one cannot show. One manager is registered at a time through a shared
 * weak pointer, set by created, start or a search in Instance, and its object is kept alive across
 * scene loads. A request runs from ShowSequence through showAdNetwork to the SDK calls, and a
 * rewarded video's outcome comes back later through a callback. The SDK itself is started on the
 * first request that needs it, with the id that initialize chose.
 */
#include "ads/ad_manager.hpp"

#include <nlohmann/json.hpp>

#include "platform/core/errors.hpp"

namespace snack {

// Weak, so the registration never keeps a manager alive; registered checks it on each use.
std::weak_ptr<AdManager> AdManager::_instance;

AdManager* AdManager::registered(Engine& engine) {
  auto m = _instance.lock();
  // A registration reads as empty once its object is gone (or belongs to an engine that is).
  if (!m || !m->owner() || m->owner()->destroyed() || &m->engine() != &engine) return nullptr;
  return m.get();
}

AdManager* AdManager::Instance(Engine& engine) {
  AdManager* m = registered(engine);
  if (!m) {
    // The first usable manager in object order wins. A copy marked leaving_ is passed over, or it
    // could be registered while on its way out.
    for (GameObject* o : engine.objects()) {
      for (const auto& c : o->components())
        if (auto found = std::dynamic_pointer_cast<AdManager>(c);
            found && !found->removed() && !found->leaving_) {
          _instance = found;
          m = found.get();
          break;
        }
      if (m) break;
    }
    if (m) m->keepObjectAlive();
  }
  if (m) m->initialize();
  return m;
}

// The registered manager may be this very object, when Instance found it first; then there is
// nothing left to do.
void AdManager::created() {
  AdManager* current = registered(engine());
  if (!current) {
    _instance = std::static_pointer_cast<AdManager>(shared_from_this());
    initialize();
    keepObjectAlive();
  } else if (current != this) {
    // The scene that brought the first one was loaded again: this copy takes no part.
    leaving_ = true;
    // leaving_ is set before this, so start and the search in Instance both ignore the copy from
    // here on.
    engine().destroy(gameObject());
  }
}

void AdManager::start() {
  if (leaving_) return;
  _instance = std::static_pointer_cast<AdManager>(shared_from_this());
  initialize();
  keepObjectAlive();
}

void AdManager::keepObjectAlive() { engine().keepAlive(gameObject()); }

void AdManager::initialize() {
  engine().log("initialize called...");
  // The ids are copied once; changing the aS fields after this has no effect on the working
  // copies.
  if (initialized) return;
  initialized = true;
  admobBannerID = aSAdmobBannerID;
  admobInterstitialID = aSAdmobInterstitialID;
  chartboostID = aSChartboostID;
  chartboostSignature = aSChartboostSignature;
  // The SDK's game id is a setting; scene data may name one, but ours leaves it to the setting.
  nimboAdsID = aSNimboAdsID.empty() ? engine().settings().adGameId : aSNimboAdsID;
}

void AdManager::ShowSequence(int sequenceId) { ShowSequence(sequenceId, {}); }

void AdManager::ShowSequence(int sequenceId, RewardedVideoReply reply) {
  // A later request replaces the reply: its outcome is no longer the earlier asker's.
  reply_ = std::move(reply);
  // The size is cast to int before the subtraction, so an empty list gives -1 and refuses every id
  // instead of wrapping to a huge number.
  if (sequenceId < 0 || sequenceId > static_cast<int>(adSequences.size()) - 1) return;
  currentSeqNum = sequenceId;
  AdSequence& s = adSequences[static_cast<std::size_t>(sequenceId)];
  // Scene data never holds an empty sequence; one built elsewhere has no turn to take.
  if (s.adSequence.empty()) return;
  const int size = static_cast<int>(s.adSequence.size());
  const AdNetwork n = s.adSequence[static_cast<std::size_t>(s.Count() % size)];
  // A skipped request uses no turn: Count stays put and the next request gets the same network.
  // IsFirst is cleared only when skipFirst is set, as the test stops early otherwise.
  if (s.skipFirst && s.IsFirst()) return;
  // The turn moves on before showing, so a network that fails still uses it up. With three
  // networks and Count at 2, the third is tried and Count wraps to 0; the log below gives that new
  // value.
  s.Count((s.Count() + 1) % size);
  engine().log(std::to_string(s.Count()));
  engine().log(adNetworkName(n));
  const AdNetwork failOver = s.failOver;
  if (!showAdNetwork(n) && n != failOver) showAdNetwork(failOver);
}

bool AdManager::showAdNetwork(AdNetwork currNetwork) {
  switch (currNetwork) {
    case AdNetwork::NIMBOADSREWARDEDVIDEO:
      return ShowNimboRewardedVideo("rewardedVideo");
    case AdNetwork::NIMBOADS:
      return ShowNimboAds();
    case AdNetwork::ADMOBINTERSTITIAL:
      // Only the flag is set, and true keeps the failover from running.
      initAdmobInterstitial = true;
      return true;
    case AdNetwork::EMPTY:
    case AdNetwork::CHARTBOOST:
    case AdNetwork::CHARTBOOSTREWARDEDVIDEO:
      return true;
  }
  return true;
}

void AdManager::ShowDefaultFailover(AdNetwork current) {
  // currentSeqNum can also come from scene data, so it is checked here again.
  if (currentSeqNum < 0 || currentSeqNum >= static_cast<int>(adSequences.size())) return;
  const AdNetwork f = adSequences[static_cast<std::size_t>(currentSeqNum)].failOver;
  if (f != current) showAdNetwork(f);
}

void AdManager::initializeNimboAds() {
  AdSdk& sdk = engine().ads();
  if (sdk.isSupported() && !sdk.isInitialized()) sdk.initialize(nimboAdsID, false);
}

bool AdManager::ShowNimboAds() {
  initializeNimboAds();
  AdSdk& sdk = engine().ads();
  if (sdk.isSupported() && sdk.isReady("")) {
    sdk.show("");
    return true;
  }
  return false;
}

bool AdManager::ShowNimboRewardedVideo(const std::string& zone) {
  initializeNimboAds();
  AdSdk& sdk = engine().ads();
  const std::string placement = zone;  // empty: the SDK's default placement
  if (sdk.isReady(placement)) {
    // The callback holds a shared pointer, so the manager outlives its scene object if the SDK
    // answers late. finished is copied because a later request overwrites reply_.
    auto self = std::static_pointer_cast<AdManager>(shared_from_this());
    // The outcome belongs to this request's asker, whatever is asked in the meantime.
    sdk.show(placement, [self, finished = reply_.finished](AdResult r) {
      self->AdCallbackhandler(r);
      if (r == AdResult::Finished && finished) self->engine().guard(finished);
    });
    return true;
  }
  // Asked outside the catch game, the rewarded network has nobody to tell.
  if (reply_.unavailable) engine().guard([&] { reply_.unavailable(); });
  return false;
}

void AdManager::AdCallbackhandler(AdResult result) {
  switch (result) {
    case AdResult::Failed:
      engine().log("I swear this has never happened to me before");
      break;
    case AdResult::Skipped:
      engine().log("Ad skipped. Son, I am dissapointed in you");
      break;
    case AdResult::Finished:
      engine().log("Ad Finished. Rewarding player...");
      break;
  }
}

void registerAds(BehaviourRegistry& registry) {
  // ShowSequence is overloaded, so the cast picks the version taking just an id; a request made
  // through this op carries no reply.
  registry.add<AdManager>("AdManager")
      .field("currentSeqNum", &AdManager::currentSeqNum)
      .custom("adSequences",
              [](AdManager& m, const nlohmann::json& j) { m.adSequences = readAdSequences(j); })
      .field("admobBanner", &AdManager::admobBanner)
      .custom("admobBannerSize",
              [](AdManager& m, const nlohmann::json& j) {
                if (j.is_string())
                  if (auto s = parseBannerSize(j.get<std::string>())) {
                    m.admobBannerSize = *s;
                    return;
                  }
                throw DataError("expected a banner size (" + std::string(bannerSizeNames()) + "), got " +
                                j.dump());
              })
      .field("aSAdmobBannerID", &AdManager::aSAdmobBannerID)
      .field("aSAdmobInterstitialID", &AdManager::aSAdmobInterstitialID)
      .field("aSChartboostID", &AdManager::aSChartboostID)
      .field("aSChartboostSignature", &AdManager::aSChartboostSignature)
      .field("aSNimboAdsID", &AdManager::aSNimboAdsID)
      .op("ShowSequence", static_cast<void (AdManager::*)(int)>(&AdManager::ShowSequence))
      .op("ShowBanner", &AdManager::ShowBanner)
      .op("HideBanner", &AdManager::HideBanner);
}

}  // namespace snack
