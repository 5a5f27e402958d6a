#pragma once

// TVideoMixerPanelList: the panels over a shown mixed video, one per cell of
// its template in cell order, with the template's grid size and whether the
// panels may show their names.
//
// GUI thread only.

#include "quarv/VideoMixerPanel.h"

namespace quarv {

class TMixerVideoTemplate;

class TVideoMixerPanelList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  int32_t ColCount = 0;
  int32_t MixerLayout = 0;
  int32_t RowCount = 0;
  bool CanShowLogo() const { return m_canShowLogo; }
  // Stored and given to every panel.
  void SetCanShowLogo(bool value);

  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TVideoMixerPanel* GetItem(int index) const;

  TVideoMixerPanel* AddPanel(QWidget* parent, int32_t position, int32_t left, int32_t top, int32_t width,
                             int32_t height, const QFont* font);
  // Empties the list and adds a panel on parent for every cell of the template.
  void Build(const TMixerVideoTemplate& layout, QWidget* parent, const QFont* font);
  TVideoMixerPanel* FindByPosition(int32_t position) const;
  int IndexOfPosition(int32_t position) const;
  // The panel that shows that member's device; -1 when none.
  int IndexOfDevice(const QString& deviceId, int64_t userId) const;
  // Places every panel over the picture rect, in units of its grid.
  void PlaceIn(const QRect& picture);
  void RepaintAll();

 private:
  bool m_canShowLogo = true;
};

}  // namespace quarv
