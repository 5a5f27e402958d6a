#pragma once

// The crowd search page of the find window: asks the server for crowds
// whose name holds the keyword; the answer's crowds are merged into the
// crowd registry and listed in the answer's order. A crowd dissolved while
// listed leaves the list at once.
//
// GUI thread only.

#include "quarv/BaseSearchFram.h"

namespace quarv {

class TGroupDestroyedMsg;
class TGroupSearchGroupReportMsg;

class TSearchCrowdFrame : public TBaseSearchFrame {
  Q_OBJECT

 public:
  explicit TSearchCrowdFrame(QWidget* owner = nullptr);
  ~TSearchCrowdFrame() override;

  void Translate() override;

  QUARV_PUBLISHED_TEXT(ResPleaseInputCrowdName, QStringLiteral("请输入群名称。"));

 protected:
  QString EmptyKeywordText() const override { return ResPleaseInputCrowdName.Text(); }
  TBaseSearchGrid* CreateGrid(QWidget* parent) override;
  void SendSearch(const QString& keyword, int fromIndex, int count) override;

 private:
  void OnSearchCrowdsReport(TGroupSearchGroupReportMsg& msg);
  void OnGroupDestroyed(TGroupDestroyedMsg& msg);
};

}  // namespace quarv
