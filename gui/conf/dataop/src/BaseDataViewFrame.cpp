#include "quarv/BaseDataViewFrame.h"

namespace quarv {

TBaseDataViewFrame::TBaseDataViewFrame(QWidget* owner, const QString& wBoardId)
    : TBaseConfMainFrame(owner), m_wBoardId(wBoardId) {
  setObjectName(QStringLiteral("DataViewFrame"));
}

TBaseDataViewFrame::~TBaseDataViewFrame() = default;

}  // namespace quarv
