#pragma once

// The skin manager: the installed skins with their previews in a grid of
// four a row that scrolls when there are more than eight. Choosing one
// switches the skin at once, in every open window, and stores and saves it
// as the user's skin. It exists once.
//
// GUI thread only.

#include "quarv/BaseFrm.h"

class QScreen;
class QScrollArea;

namespace quarv {

class TSkinDrawGrid;

class TSkinMgrForm : public TBaseForm {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 569;
  static constexpr int kClientHeight = 290;

  explicit TSkinMgrForm(QWidget* owner = nullptr);
  ~TSkinMgrForm() override;

  // The open skin manager, else a new one centred on the monitor; shown
  // and brought forward.
  static TSkinMgrForm* ShowSkinManager(QScreen* monitor);

  void Translate() override;
  // Switches to the skin of the grid's cell, stores and saves it.
  void ChooseSkin(int index);

  QScrollArea* scbSkins;
  TSkinDrawGrid* grdSkins;

 protected:
  // Closing frees it.
  void DoClose(TCloseAction& action) override;
};

}  // namespace quarv
