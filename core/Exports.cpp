#include "CrashReport.h"
#include "HubrixImpl.h"
#include "base/ProcessEnd.h"
#include "hubrix/Hubrix.h"
#include "hubrix/MessageIds.h"

using hubrix::HubrixImpl;

int InitHubrix(const char* baseDir) {
  hubrix::InstallCrashHandlers(baseDir ? baseDir : "");
  HubrixImpl& core = HubrixImpl::Instance();
  core.SetBaseDir(baseDir);
  core.Init();  // the client runs on with what loaded, also after a failure
  return 0;
}

void UninitHubrix() { HubrixImpl::Instance().Uninit(); }

int StopHubrix() {
  // Waits of the modules' own workers end first, so that the pools' wait
  // is spent on handlers only.
  Fundara::processend::Begin();
  return HubrixImpl::Instance().StopPools(HubrixImpl::kPoolStopWait) ? 1 : 0;
}

int SendCoreMessage(int msgId, const char* params) { return HubrixImpl::Instance().Invoke(msgId, params); }

void PostCoreMessage(int msgId, const char* params, int postFilter) {
  // Every facade request runs on the core pool.
  HubrixImpl::Instance().Dispatch(msgId, postFilter, params, true, hubrix::pool::kCore);
}

void Register2Message(int msgId, hubrix::Handler handler, const char* name, void* context) {
  if (!handler.thunk) return;
  // Every GUI callback runs on the GUI pool unless its poster forces another.
  HubrixImpl::Instance().Register(msgId, handler, context, name, hubrix::pool::kGui);
}

void Unregister(int msgId, hubrix::Handler handler, int /*unused*/, void* context) {
  if (!handler.thunk) return;
  HubrixImpl::Instance().Unregister(msgId, handler, context);
}
