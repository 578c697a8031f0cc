#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/ad_network.hpp"
#include "ads/ad_sequence.hpp"
#include "platform/services/adsdk.hpp"
#include "platform/engine/engine.hpp"

namespace snack {

/// Decides which advert to show when the game asks by sequence number. One for the whole
/// process: an object of scene data that keeps itself alive across scene loads.
class AdManager : public BehaviourOf<AdManager> {
 public:
  /// What the asker of a rewarded video wants to hear: the video could not be shown, or it
  /// was watched to the end. The catch game hands these over, so ads never know the catch game.
  struct RewardedVideoReply {
    std::function<void()> unavailable;
    std::function<void()> finished;
  };

  int currentSeqNum = 0;
  std::vector<AdSequence> adSequences;
  bool admobBanner = false;  // banner settings: nothing shows banners
  BannerSize admobBannerSize = BannerSize::SmartBanner;
  bool initialized = false;
  // Network ids as scene data gives them, and the working copies initialize makes.
  std::string aSAdmobBannerID, aSAdmobInterstitialID, aSChartboostID, aSChartboostSignature, aSNimboAdsID;
  std::string admobBannerID, admobInterstitialID, chartboostID, chartboostSignature, nimboAdsID;
  bool initAdmobBanner = false;
  bool initAdmobInterstitial = false;

  /// The registered ad manager (found among the loaded objects when none is registered), or
  /// nullptr when there is none. Logs "initialize called..." whenever it returns one.
  static AdManager* Instance(Engine& engine);

  void created() override;
  void start() override;

  /// Requests an advert from sequence `sequenceId`: its next network, with one failover.
  /// A rewarded video shown for this request tells nobody how it went.
  void ShowSequence(int sequenceId);
  /// The same, telling `reply` how a rewarded video shown for this request went.
  void ShowSequence(int sequenceId, RewardedVideoReply reply);
  /// True when the network showed its advert or had nothing to show.
  bool showAdNetwork(AdNetwork currNetwork);
  /// Shows the failover network of the sequence last requested, unless it is `current`.
  void ShowDefaultFailover(AdNetwork current);
  void ShowBanner() {}
  void HideBanner() {}

 private:
  void initialize();
  void initializeNimboAds();
  bool ShowNimboAds();
  bool ShowNimboRewardedVideo(const std::string& zone);
  void AdCallbackhandler(AdResult result);
  void keepObjectAlive();

  static AdManager* registered(Engine& engine);
  static std::weak_ptr<AdManager> _instance;
  bool leaving_ = false;  // a second copy that removes itself
  RewardedVideoReply reply_;  // of the request being made
};

void registerAds(BehaviourRegistry& registry);

}  // namespace snack
