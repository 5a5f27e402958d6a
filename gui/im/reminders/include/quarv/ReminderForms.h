#pragma once

// The notice windows in the lower right corner (they never take the focus)
// and the crowd and discussion system message dialogs. Each class operation
// opens its window, owned by the application; the window frees itself when
// it closes.
//
// GUI thread only.

#include "quarv/BaseReminderFrm.h"
#include "quarv/CrowdMsgFrm.h"
#include "quarv/DiscussionMsgFrm.h"
#include "quarv/NewMailReminderFrm.h"
#include "quarv/OnlineReminderFrm.h"
#include "quarv/SimpleTextReminderFrm.h"
#include "quarv/SysNoticeReminderFrm.h"
