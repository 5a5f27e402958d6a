#pragma once

// TIMAppShareControlYesNoForm: the modal prompt "remote control" that asks
// whether the partner may take control of my computer (I host) or whether
// I take control of his (he hosts). OK agrees, Cancel refuses; at most one
// prompt per partner is open.
//
// GUI thread only.

#include <QString>
#include <cstdint>

#include "quarv/BaseDialogFrm.h"
#include "quarv/PublishedText.h"

class QLabel;

namespace quarv {

class TUser;

class TIMAppShareControlYesNoForm : public TBaseDialogForm {
  Q_OBJECT
  Q_PROPERTY(QString Prompt READ Prompt)
  Q_CLASSINFO("ProbeProperties", "Prompt")

 public:
  static constexpr int kClientWidth = 320;
  static constexpr int kClientHeight = 90;

  explicit TIMAppShareControlYesNoForm(QWidget* owner = nullptr);

  // Shows the prompt for the partner modal and answers whether it closed
  // with OK; frame must be given (the prompt belongs to its session).
  static bool Execute(QWidget* frame, const QString& sessionId, TUser* partner, int64_t hostUserId);
  // The open prompt for the partner, or null.
  static TIMAppShareControlYesNoForm* FindFor(const TUser* partner);

  // The request the prompt asks about; Execute sets it.
  void SetRequest(TUser* partner, const QString& sessionId, int64_t hostUserId);

  void Translate() override;
  QString Prompt() const;
  TUser* Partner() const { return m_partner; }

  QLabel* lblPrompt = nullptr;

  QUARV_PUBLISHED_TEXT(ResApplyControlFmt, QStringLiteral("%s 请求控制您的计算机，请选择同意或拒绝该请求。"));
  QUARV_PUBLISHED_TEXT(ResApplyBeControledFmt,
                       QStringLiteral("%s 邀请您控制其计算机，请选择同意或拒绝该邀请。"));

 private:
  void UpdatePrompt();

  TUser* m_partner = nullptr;
  QString m_sessionId;
  int64_t m_hostUserId = 0;
};

}  // namespace quarv
