/*
 * Holds the panels that together cover one mixed picture. Build replaces them with one panel per
 * cell of a template and takes over its grid size; PlaceIn then divides the picture by that grid
 * and passes the units on, so the counts must be set before it has any effect. Lookups scan from
 * the front and return the first match.
 */
#include "quarv/VideoMixerPanelList.h"

#include <cmath>

#include "quarv/MixerVideoTemplate.h"

namespace quarv {

const TClassInfo& TVideoMixerPanelList::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TVideoMixerPanelList>(QStringLiteral("TVideoMixerPanelList"),
                                              &TQuarvObjectList::StaticClassInfo())
          .Prop(QStringLiteral("CanShowLogo"), &TVideoMixerPanelList::CanShowLogo,
                &TVideoMixerPanelList::SetCanShowLogo)
          .Field(QStringLiteral("ColCount"), &TVideoMixerPanelList::ColCount)
          .Field(QStringLiteral("MixerLayout"), &TVideoMixerPanelList::MixerLayout)
          .Field(QStringLiteral("RowCount"), &TVideoMixerPanelList::RowCount)
          .Build();
  return info;
}

// The value is also stored, because AddPanel gives it to panels added later.
void TVideoMixerPanelList::SetCanShowLogo(bool value) {
  m_canShowLogo = value;
  for (int i = 0; i < GetCount(); ++i) GetItem(i)->SetCanShowLogo(value);
}

std::unique_ptr<TQuarvBase> TVideoMixerPanelList::CreateItem(const QString&) const {
  return New<TVideoMixerPanel>();
}

TVideoMixerPanel* TVideoMixerPanelList::GetItem(int index) const {
  return static_cast<TVideoMixerPanel*>(TQuarvObjectList::GetItem(index));
}

TVideoMixerPanel* TVideoMixerPanelList::AddPanel(QWidget* parent, int32_t position, int32_t left, int32_t top,
                                                 int32_t width, int32_t height, const QFont* font) {
  auto panel = std::make_unique<TVideoMixerPanel>(parent, position, left, top, width, height, font);
  // make_unique only runs the constructor, so this step is called by hand before the panel joins
  // the list.
  panel->AfterConstruction();
  panel->SetCanShowLogo(m_canShowLogo);
  return Add(std::move(panel));
}

// The new panels have no geometry yet; PlaceIn has to follow.
void TVideoMixerPanelList::Build(const TMixerVideoTemplate& layout, QWidget* parent, const QFont* font) {
  Clear();
  MixerLayout = layout.MixerLayout;
  RowCount = layout.RowCount;
  ColCount = layout.ColCount;
  for (int i = 0; i < layout.CellList().GetCount(); ++i) {
    const TMixerVideoCell* cell = layout.CellList().GetItem(i);
    AddPanel(parent, cell->Position, cell->Left, cell->Top, cell->Width, cell->Height, font);
  }
}

TVideoMixerPanel* TVideoMixerPanelList::FindByPosition(int32_t position) const {
  const int index = IndexOfPosition(position);
  return index >= 0 ? GetItem(index) : nullptr;
}

int TVideoMixerPanelList::IndexOfPosition(int32_t position) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->Position() == position) return i;
  return -1;
}

// Both values must match, since one user can show several devices.
int TVideoMixerPanelList::IndexOfDevice(const QString& deviceId, int64_t userId) const {
  for (int i = 0; i < GetCount(); ++i) {
    const TVideoMixerPanel* panel = GetItem(i);
    if (panel->UserID() == userId && panel->DeviceID() == deviceId) return i;
  }
  return -1;
}

void TVideoMixerPanelList::PlaceIn(const QRect& picture) {
  // Guards the divisions below while no template has been built.
  if (RowCount <= 0 || ColCount <= 0) return;
  // Units are whole pixels, so cells in a row get equal widths: 640 / 3 becomes 213, and the three
  // columns cover 639 of the 640 pixels.
  const double unitWidth = std::nearbyint(static_cast<double>(picture.width()) / ColCount);
  const double unitHeight = std::nearbyint(static_cast<double>(picture.height()) / RowCount);
  for (int i = 0; i < GetCount(); ++i) GetItem(i)->PlaceIn(picture, unitHeight, unitWidth);
}

void TVideoMixerPanelList::RepaintAll() {
  for (int i = 0; i < GetCount(); ++i) GetItem(i)->RepaintAll();
}

}  // namespace quarv
