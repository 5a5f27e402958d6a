/*
 * Lets the user pick what to share, the whole desktop or one program's window, together with a
 * capture type. BuildAppList fills m_items and the list widget in the same order, so a row number
 * is also an item index; SelectedItem depends on that. Execute runs the dialog modal, copies the
 * choice to the caller's variables and raises the chosen window. The windows come from a
 * DesktopWindows object that is passed in, set for a test or owned by the form.
 */
#include "quarv/AppShareSelectAppFrm.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>

#include "desktop/DesktopWindows.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/IconsForm.h"
#include "quarv/PalvoConsts.h"
#include "quarv/QuarvErrors.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/SystemImageList.h"
#include "quarv/UIQMsgs.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

constexpr int kMargin = 8;

// The desktop the next pickers read, when a test gives one.
palvo::desktop::DesktopWindows*& DesktopForTest() {
  static palvo::desktop::DesktopWindows* desktop = nullptr;
  return desktop;
}

// The icon of the window's program file, when /proc still shows it to us.
QIcon ProgramFileIcon(uint32_t processId) {
  // The link reads as empty when the process is gone or belongs to a user whose processes we may
  // not inspect. A program file deleted since the start yields a name that is no file; both cases
  // give a null icon and the caller falls back.
  const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(processId));
  if (exe.isEmpty()) return {};
  const QFileInfo file(exe);
  if (!file.isFile()) return {};
  return QFileIconProvider().icon(file);
}

}  // namespace

const TClassInfo& TAppItem::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TAppItem>(QStringLiteral("TAppItem"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("Caption"), &TAppItem::Caption)
          .Field(QStringLiteral("FileName"), &TAppItem::FileName)
          .Field(QStringLiteral("ImageIndex"), &TAppItem::ImageIndex)
          .Field(QStringLiteral("ProcessID"), &TAppItem::ProcessID)
          .Field(QStringLiteral("Window"), &TAppItem::Window)
          .Build();
  return info;
}

// An icon of the item's own wins. Otherwise a negative ImageIndex means the image list has not
// been asked yet; the index found is kept in the item, and Execute later hands it to the caller.
QIcon TAppItem::RowIcon() {
  if (!Icon.isNull()) return Icon;
  if (ImageList == nullptr) return {};
  if (ImageIndex < 0) ImageIndex = ImageList->GetFileIconIndex(FileName);
  return ImageList->GetIcon(ImageIndex);
}

const TClassInfo& TAppItemList::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TAppItemList>(QStringLiteral("TAppItemList"), &TQuarvObjectList::StaticClassInfo())
          .Build();
  return info;
}

std::unique_ptr<TQuarvBase> TAppItemList::CreateItem(const QString&) const { return New<TAppItem>(); }

TAppItem* TAppItemList::GetItem(int index) const {
  return static_cast<TAppItem*>(TQuarvObjectList::GetItem(index));
}

TAppShareSelectAppForm::TAppShareSelectAppForm(QWidget* owner, palvo::desktop::DesktopWindows* desktop)
    : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("AppShareSelectAppForm"));
  resize(kWidth, kHeight);
  // The caller's desktop comes first, then the test's, then one made here. Only the last is put in
  // m_ownDesktop, so a borrowed desktop is never freed by the form and must outlive it.
  m_desktop = desktop != nullptr ? desktop : DesktopForTest();
  if (m_desktop == nullptr) {
    m_ownDesktop = palvo::desktop::CreateDesktopWindows();
    m_desktop = m_ownDesktop.get();
  }

  auto* layout = new QVBoxLayout(pnlBkClient);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kMargin);
  lvApps = new QListWidget(pnlBkClient);
  lvApps->setObjectName(QStringLiteral("lvApps"));
  lvApps->setIconSize(QSize(kIconSize, kIconSize));
  lvApps->setUniformItemSizes(true);
  lvApps->setSelectionMode(QAbstractItemView::SingleSelection);
  lvApps->setTextElideMode(Qt::ElideRight);
  layout->addWidget(lvApps, 1);

  auto* capRow = new QHBoxLayout();
  lblCapType = new QLabel(pnlBkClient);
  lblCapType->setObjectName(QStringLiteral("lblCapType"));
  cbxCapType = new QComboBox(pnlBkClient);
  cbxCapType->setObjectName(QStringLiteral("cbxCapType"));
  // Execute returns the index of the chosen entry as the capture type, so the order here must
  // agree with constants such as kCapMirrorDriver.
  cbxCapType->addItems({QStringLiteral("Mirror Driver"), QStringLiteral("Hook DLL")});
  cbxCapType->setCurrentIndex(kCapMirrorDriver);
  capRow->addWidget(lblCapType);
  capRow->addWidget(cbxCapType, 1);
  layout->addLayout(capRow);

  // A double click answers the item under it.
  connect(lvApps, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { btnOkClick(); });
  btnOk->setDefault(true);

  WindowCtx().Bus().AddListener<TUIConfMainFormDestroyedMsg>(
      this, &TAppShareSelectAppForm::OnConfMainFormDestroyed);
  // Comes last because it reads m_desktop and fills lvApps.
  BuildAppList();
}

TAppShareSelectAppForm::~TAppShareSelectAppForm() { WindowCtx().Bus().RemoveListener(this); }

void TAppShareSelectAppForm::Translate() {
  setWindowTitle(QStringLiteral("选择分享程序"));
  lblCapType->setText(QStringLiteral("采集模式:"));
  lvApps->setAccessibleName(QStringLiteral("可分享的程序"));
  TBaseDialogForm::Translate();
}

void TAppShareSelectAppForm::BuildAppList() {
  m_items.Clear();
  lvApps->clear();
  TSystemImageList& images = IconsForm().sil32;

  // The desktop entry gets no process or window here, and it is added first so that it takes row
  // 0, the row selected below.
  auto desktopItem = New<TAppItem>();
  desktopItem->Caption = ConfStr().DesktopAppName;
  desktopItem->ImageList = &images;
  desktopItem->Icon = QIcon::fromTheme(QStringLiteral("user-desktop"),
                                       QApplication::style()->standardIcon(QStyle::SP_DesktopIcon));
  m_items.Add(std::move(desktopItem));

  const auto ownProcess = static_cast<uint32_t>(QCoreApplication::applicationPid());
  for (const palvo::desktop::TopLevelWindow& window : m_desktop->ListWindows()) {
    // Our own process id is passed along so that IsShareable can tell our windows from those of
    // other programs.
    if (!palvo::desktop::IsShareable(window, ownProcess)) continue;
    auto item = New<TAppItem>();
    item->Caption = window.title;
    item->ProcessID = window.processId;
    item->Window = window.window;
    item->ImageList = &images;
    item->Icon = ProgramFileIcon(window.processId);
    // The program file's icon is preferred; the picture the window itself supplies is used only
    // when that file gave none.
    if (item->Icon.isNull() && !window.icon.isNull()) item->Icon = QIcon(QPixmap::fromImage(window.icon));
    // Neither: the image list's generic file icon, from the empty name.
    m_items.Add(std::move(item));
  }

  // Rows are made from m_items in index order. Sorting or filtering the widget alone would make
  // SelectedItem return the wrong program.
  for (int i = 0; i < m_items.GetCount(); ++i) {
    TAppItem* item = m_items.GetItem(i);
    auto* row = new QListWidgetItem(item->RowIcon(), item->Caption, lvApps);
    // A title is another program's text: a tool tip would read tags in it.
    row->setToolTip(QStringLiteral("<qt>%1</qt>").arg(item->Caption.toHtmlEscaped()));
  }
  if (lvApps->count() > 0) {
    lvApps->setCurrentRow(0);
    lvApps->scrollToItem(lvApps->item(0));
  }
  lvApps->setFocus();
}

TAppItem* TAppShareSelectAppForm::SelectedItem() const {
  const int row = lvApps->currentRow();
  // The current row can exist without being selected, for instance after the selection is cleared,
  // so both are tested before an item counts as chosen.
  if (row < 0 || row >= m_items.GetCount() || !lvApps->item(row)->isSelected()) return nullptr;
  return m_items.GetItem(row);
}

// Needs both a process and a window, so an entry that stands for no single window raises nothing.
void TAppShareSelectAppForm::RaiseChosen(const TAppItem& item) {
  if (item.ProcessID != 0 && item.Window != 0) m_desktop->RaiseWindow(item.Window);
}

// On any result but OK the caller's variables keep their values. On OK capType is set and
// processId is at least reset to 0; caption is written only when an item is selected, and icon
// only when that item has one of its own.
bool TAppShareSelectAppForm::Execute(QWidget* owner, QIcon& icon, int& capType, QString& caption,
                                     uint32_t& processId, int& imageIndex) {
  if (owner == nullptr)
    throw EInvalidOperation(QStringLiteral("TAppShareSelectAppForm.Execute: Owner <> nil"));
  QPointer<TAppShareSelectAppForm> form = CreateForm<TAppShareSelectAppForm>(owner);
  const int result = form->ShowModal();
  // The conference window's end may have closed and freed it already.
  if (form.isNull()) return false;
  // Takes ownership, so the dialog is freed on each return below. The item belongs to the dialog,
  // which is why everything needed from it is copied out before the function ends.
  const std::unique_ptr<TAppShareSelectAppForm> owned(form.data());
  if (result != mrOk) return false;
  processId = 0;
  if (TAppItem* item = form->SelectedItem()) {
    processId = item->ProcessID;
    caption = item->Caption;
    form->RaiseChosen(*item);
    if (!item->Icon.isNull()) {
      // A copy: the caller's icon outlives the dialog and its items.
      icon = item->Icon;
      imageIndex = 0;
    } else {
      // Already looked up by RowIcon when the row was built; icon is left alone, and the caller
      // finds the picture by this index.
      imageIndex = item->ImageIndex;
    }
  }
  capType = form->cbxCapType->currentIndex();
  return true;
}

void TAppShareSelectAppForm::CloseAll() {
  if (auto* form = TQuarvVclfn::FindForm<TAppShareSelectAppForm>()) form->close();
}

// Affects forms made afterwards without a desktop of their own; an open form keeps the one it
// took. Null restores the normal choice.
void TAppShareSelectAppForm::SetDesktopForTest(palvo::desktop::DesktopWindows* desktop) {
  DesktopForTest() = desktop;
}

void TAppShareSelectAppForm::OnConfMainFormDestroyed(TUIConfMainFormDestroyedMsg&) { close(); }

QUARV_REGISTER_FORM_CLASS(TAppShareSelectAppForm, [](QWidget* owner) -> QWidget* {
  return CreateForm<TAppShareSelectAppForm>(owner);
});

}  // namespace quarv
