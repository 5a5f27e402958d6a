#pragma once

// The user search page of the find window: asks the server for users whose
// account or nickname holds the keyword; the answer's users are merged into
// the user registry and listed in the answer's order.
//
// GUI thread only.

#include "quarv/BaseSearchFram.h"

namespace quarv {

class TImSearchUsersResultMsg;

class TSearchUserFrame : public TBaseSearchFrame {
  Q_OBJECT

 public:
  explicit TSearchUserFrame(QWidget* owner = nullptr);
  ~TSearchUserFrame() override;

  void Translate() override;

  QUARV_PUBLISHED_TEXT(ResPleaseInputAccountOrNick, QStringLiteral("请输入对方帐号或昵称。"));

 protected:
  QString EmptyKeywordText() const override { return ResPleaseInputAccountOrNick.Text(); }
  TBaseSearchGrid* CreateGrid(QWidget* parent) override;
  void SendSearch(const QString& keyword, int fromIndex, int count) override;

 private:
  void OnSearchUsersResult(TImSearchUsersResultMsg& msg);
};

}  // namespace quarv
