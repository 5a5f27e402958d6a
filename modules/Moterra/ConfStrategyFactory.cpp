/*
 * Turns a strategy kind into a new object of the matching class and hands its ownership to the
 * caller. Nothing is kept between calls, so asking twice for one kind gives two separate objects.
 * The objects are only constructed here and get no core; that comes with their Initialize.
 */
#include "ConfStrategyFactory.h"

#include "AudioConfStrategy.h"
#include "ChatConfStrategy.h"
#include "ConfStrategyPlaceholder.h"
#include "FileConfStrategy.h"
#include "PermissionStrategy.h"
#include "ScreenCapConfStrategy.h"
#include "ServerRecordController.h"
#include "SipConfStrategy.h"
#include "VideoConfStrategy.h"
#include "VideoMixerConfStrategy.h"
#include "VoteConfStrategy.h"
#include "WBoardConfStrategy.h"

namespace moterra {

std::unique_ptr<IConfStrategy> MakeConfStrategy(ConfStrategyKind kind) {
  switch (kind) {
    case ConfStrategyKind::kAudio:
      return std::make_unique<CAudioConfStrategy>();
    case ConfStrategyKind::kChat:
      return std::make_unique<CChatConfStrategy>();
    case ConfStrategyKind::kFile:
      return std::make_unique<CFileConfStrategy>();
    case ConfStrategyKind::kPermission:
      return std::make_unique<CPermissionStrategy>();
    case ConfStrategyKind::kSip:
      return std::make_unique<CSipConfStrategy>();
    case ConfStrategyKind::kVote:
      return std::make_unique<CVoteConfStrategy>();
    case ConfStrategyKind::kWBoard:
      return std::make_unique<CWBoardConfStrategy>();
    case ConfStrategyKind::kVideo:
      return std::make_unique<CVideoConfStrategy>();
    case ConfStrategyKind::kVideoMixer:
      return std::make_unique<CVideoMixerConfStrategy>();
    case ConfStrategyKind::kServerRecord:
      return std::make_unique<CServerRecordController>();
    case ConfStrategyKind::kScreenCap:
      return std::make_unique<CScreenCapConfStrategy>();
    default:
      // The result is never null: a kind without a case gets a placeholder that remembers it. A
      // kind newly added to the enumeration therefore lands here without a compile error until it
      // has its own case above.
      return std::make_unique<ConfStrategyPlaceholder>(kind);
  }
}

}  // namespace moterra
