/*
 * Decides from an envelope, and from whether a conference is open, which strategies are to receive
 * it and which answer it calls for; nothing is sent or stored here. RouteEnvelope picks the
 * function by message type and also requires the matching sub-message. An envelope that fits
 * neither case gives a default route.
 */
#include "ConfEnvelopeRoute.h"

namespace moterra {

namespace {

EnvelopeRoute RouteConference(const MConferenceMessage& conference) {
  EnvelopeRoute route;
  // Permissions are decided before the member test below, since they need no member message.
  if (conference.econftype() == CONFMSGTYPE_PERMISSION) {
    route.strategies = {ConfStrategyKind::kPermission, ConfStrategyKind::kAudio};
    return route;
  }
  // Without a member message there is no operation to read (its default
  // would be a creation).
  if (!conference.has_mconfmembermsg()) return route;
  switch (conference.mconfmembermsg().econfopertype()) {
    case ECONFOPERTYPE_CREATE:
      route.answer = ConfAnswer::kCreate;
      break;
    case ECONFOPERTYPE_ENTER:
      route.answer = ConfAnswer::kEnter;
      break;
    case ECONFOPERTYPE_KICK:
      route.answer = ConfAnswer::kKick;
      break;
    default:
      break;
  }
  return route;
}

EnvelopeRoute RouteDataOper(const MDataOperMessage& oper, bool inConference) {
  EnvelopeRoute route;
  // Conference status passes even outside a conference. It then reaches the default case, which
  // adds no strategy.
  if (!inConference && oper.emediatype() != EMEDIATYPE_CONFSTATUS) {
    route.closedConference = true;
    return route;
  }
  switch (oper.emediatype()) {
    case EMEDIATYPE_VIDEO:
      // Video also concerns the mixer, but mixer data goes to the mixer alone.
      route.strategies = {ConfStrategyKind::kVideo, ConfStrategyKind::kVideoMixer};
      break;
    case EMEDIATYPE_VIDEOMIXER:
      route.strategies = {ConfStrategyKind::kVideoMixer};
      break;
    case EMEDIATYPE_AUDIO:
      route.strategies = {ConfStrategyKind::kAudio};
      break;
    case EMEDIATYPE_WHITEBOARD:
      route.strategies = {ConfStrategyKind::kWBoard};
      break;
    default:
      break;
  }
  return route;
}

}  // namespace

EnvelopeRoute RouteEnvelope(const QuarvMessage& envelope, bool inConference) {
  if (envelope.etype() == EMESSAGETYPE_CONF && envelope.has_mconferencemsg())
    return RouteConference(envelope.mconferencemsg());
  if (envelope.etype() == EMESSAGETYPE_DATAOPER && envelope.has_mdataopermsg())
    return RouteDataOper(envelope.mdataopermsg(), inConference);
  return {};
}

}  // namespace moterra
