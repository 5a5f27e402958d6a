/*
 * Turns a strategy kind into its class name for log lines and gives the strategy interface its
 * default event bodies, so a strategy overrides just the events its feature needs.
 */
#include "IConfStrategy.h"

namespace moterra {

const char* StrategyClassName(ConfStrategyKind kind) {
  switch (kind) {
    case ConfStrategyKind::kAudio:
      return "CAudioConfStrategy";
    case ConfStrategyKind::kVideo:
      return "CVideoConfStrategy";
    case ConfStrategyKind::kVideoMixer:
      return "CVideoMixerConfStrategy";
    case ConfStrategyKind::kWBoard:
      return "CWBoardConfStrategy";
    case ConfStrategyKind::kChat:
      return "CChatConfStrategy";
    case ConfStrategyKind::kPermission:
      return "CPermissionStrategy";
    case ConfStrategyKind::kSip:
      return "CSipConfStrategy";
    case ConfStrategyKind::kVote:
      return "CVoteConfStrategy";
    case ConfStrategyKind::kServerRecord:
      return "CServerRecordController";
    case ConfStrategyKind::kFile:
      return "CFileConfStrategy";
    case ConfStrategyKind::kScreenCap:
      return "CScreenCapConfStrategy";
  }
  // Reached only by a value outside the enumeration, such as one cast from an int.
  return "?";
}

}  // namespace moterra

void IConfStrategy::OnRecvMessage(const QuarvMessage&) {}

// Both ids are stored before the hook runs, so an onEnterConf override can already read them.
void IConfStrategy::SetConfInfo(std::int64_t nConfGroupID, std::int32_t nConfServerID) {
  m_nConfGroupID = nConfGroupID;
  m_nConfServerID = nConfServerID;
  onEnterConf();
}

void IConfStrategy::onEnterConf() {}

void IConfStrategy::onExitConf(std::int64_t) {}
