#include "quarv/SkinMgrFrm.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "quarv/FormClassRegistry.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/SkinDrawGrid.h"
#include "quarv/SkinObject.h"
#include "quarv/WindowContext.h"

namespace quarv {

TSkinMgrForm::TSkinMgrForm(QWidget* owner) : TBaseForm(owner) {
  setObjectName(QStringLiteral("SkinMgrForm"));
  SetBorderStyle(bsSingle);
  SetBorderIcons(true, true, false);
  // Centred on the monitor it is opened for (ShowSkinManager).
  resize(kClientWidth, kClientHeight);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  scbSkins = new QScrollArea(this);
  scbSkins->setObjectName(QStringLiteral("scbSkins"));
  scbSkins->setFrameShape(QFrame::NoFrame);
  scbSkins->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scbSkins->setFocusPolicy(Qt::NoFocus);
  grdSkins = new TSkinDrawGrid;
  grdSkins->setObjectName(QStringLiteral("grdSkins"));
  scbSkins->setWidget(grdSkins);
  // The window's ground of the skin in force shows through the grid.
  grdSkins->setAutoFillBackground(false);
  scbSkins->viewport()->setAutoFillBackground(false);
  layout->addWidget(scbSkins);
  // Room for the scroll bar when the grid scrolls.
  setFixedSize(kClientWidth + scbSkins->verticalScrollBar()->sizeHint().width(), kClientHeight);

  grdSkins->LoadSkins();
  grdSkins->CurrentName = SkinObject().SkinName();
  const int current = grdSkins->Skins().IndexOfPathName(grdSkins->CurrentName);
  grdSkins->SelectIndex(std::max(0, current));
  connect(grdSkins, &TSkinDrawGrid::SkinChosen, this, &TSkinMgrForm::ChooseSkin);
  // The skin in force is marked, whoever chose it.
  connect(&SkinObject(), &TSkinObject::SkinChanged, this, [this](const QString& name) {
    grdSkins->CurrentName = name;
    grdSkins->update();
  });
  connect(grdSkins, &TSkinDrawGrid::SelectionMoved, this, [this](const QRect& cell) {
    // The whole cell, its top first.
    scbSkins->ensureVisible(cell.center().x(), cell.bottom() + 1, 0, 0);
    scbSkins->ensureVisible(cell.center().x(), cell.top(), 0, 0);
  });
  grdSkins->setFocus();
}

TSkinMgrForm::~TSkinMgrForm() = default;

TSkinMgrForm* TSkinMgrForm::ShowSkinManager(QScreen* monitor) {
  TSkinMgrForm* form = TQuarvVclfn::FindForm<TSkinMgrForm>();
  if (form == nullptr) {
    form = CreateForm<TSkinMgrForm>(nullptr);
    TPalvoFormfn::CenterForm(form, monitor);
    form->show();
  }
  TPalvoFormfn::ShowAndActivate(form);
  return form;
}

void TSkinMgrForm::DoClose(TCloseAction& action) {
  action = caFree;
  TBaseForm::DoClose(action);
}

void TSkinMgrForm::Translate() {
  setWindowTitle(QStringLiteral("更改外观"));
  grdSkins->setAccessibleName(QStringLiteral("外观"));
  TBaseForm::Translate();
}

void TSkinMgrForm::ChooseSkin(int index) {
  const TSkinPath* skin = grdSkins->Skins().GetItem(index);
  if (skin == nullptr) return;
  const QString name = skin->PathName;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  grdSkins->setEnabled(false);
  // The cursor and the grid come back whatever a step does.
  struct TRestore {
    TSkinDrawGrid* grid;
    ~TRestore() {
      grid->setEnabled(true);
      QApplication::restoreOverrideCursor();
    }
  } restore{grdSkins};
  TSkinObject& skins = SkinObject();
  skins.SetSkinName(name);
  WindowCtx().SetSkinPath(skins.GetSkinDirectory());
  grdSkins->CurrentName = skins.SkinName();
  grdSkins->update();
  // A folder that is no skin fell back to the default: that name is stored.
  if (TMyConfig* config = CurrentMyConfig()) {
    config->UserSkinInfo().SkinPathName = skins.SkinName();
    config->Save();
  }
}

QUARV_REGISTER_FORM_CLASS(TSkinMgrForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TSkinMgrForm>(owner); });

}  // namespace quarv
