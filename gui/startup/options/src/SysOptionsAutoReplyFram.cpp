/*
 * Lets the user edit the automatic and the quick replies on working lists that belong to the page.
 * LoadOptions fills these from the configuration, the button handlers change them, IsModified
 * compares them with the stored ones and SaveOptions hands them back. The list widgets are only a
 * view, rebuilt from the working lists after a change, and a row number is the index into its
 * list. m_defaultIndex names the default automatic reply, with -1 for an empty list after
 * ClampDefault. After a change the views are refreshed first and the buttons last, because the
 * buttons depend on the selected row.
 */
#include "quarv/SysOptionsAutoReplyFram.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "quarv/ConfigClasses.h"
#include "quarv/EditAutoReplyFrm.h"
#include "quarv/EditFastReplyFrm.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"

namespace quarv {

namespace {

// The stored replies; defaults before a login.
const TUserReplyInfo& StoredReplies() {
  // Static, because the function returns a reference that must outlive the call.
  static const TUserReplyInfo kEmpty;
  TMyConfig* config = CurrentMyConfig();
  return config != nullptr ? config->UserReplyInfo() : kEmpty;
}

// A list with its buttons on the right.
QHBoxLayout* ListWithButtons(QListWidget* list, std::initializer_list<QPushButton*> buttons) {
  // The returned row has no parent yet. The caller has to add it to a layout, which then owns it.
  auto* column = new QVBoxLayout;
  column->setSpacing(4);
  for (QPushButton* button : buttons) {
    // The buttons keep their height; the list gives way.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    column->addWidget(button);
  }
  // Takes up the spare height below, so the buttons stay together at the top.
  column->addStretch(1);
  auto* row = new QHBoxLayout;
  row->addWidget(list, 1);
  row->addLayout(column);
  return row;
}

// Returns the current row only if it is also selected, otherwise -1. Qt keeps the two apart, so a
// row can be current without being highlighted, and the buttons must not act on such a row.
int SelectedRow(const QListWidget* list) {
  const int row = list->currentRow();
  return row >= 0 && list->item(row)->isSelected() ? row : -1;
}

}  // namespace

TSysOptionsAutoReplyFrame::TSysOptionsAutoReplyFrame(QWidget* owner)
    : TBaseOptionsFrame(owner),
      m_autoReplies(std::make_unique<TQuarvStrList>()),
      m_fastReplies(std::make_unique<TQuarvStrList>()) {
  setObjectName(QStringLiteral("SysOptionsAutoReplyFrame"));
  auto button = [](QWidget* parent, const char* name) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    return b;
  };
  auto list = [](QWidget* parent, const char* name) {
    auto* l = new QListWidget(parent);
    l->setObjectName(QLatin1String(name));
    l->setMouseTracking(true);
    return l;
  };
  gbxAutoReply = new QGroupBox(pnlFrameClient);
  gbxAutoReply->setObjectName(QStringLiteral("gbxAutoReply"));
  cbAutoReplyChecked = new QCheckBox(gbxAutoReply);
  cbAutoReplyChecked->setObjectName(QStringLiteral("cbAutoReplyChecked"));
  lvAutoReply = list(gbxAutoReply, "lvAutoReply");
  btnAddAutoReply = button(gbxAutoReply, "btnAddAutoReply");
  btnEditAutoReply = button(gbxAutoReply, "btnEditAutoReply");
  btnDeleteAutoReply = button(gbxAutoReply, "btnDeleteAutoReply");
  btnDefaultAutoReply = button(gbxAutoReply, "btnDefaultAutoReply");
  auto* autoLayout = new QVBoxLayout(gbxAutoReply);
  autoLayout->setContentsMargins(8, 4, 8, 6);
  autoLayout->setSpacing(4);
  autoLayout->addWidget(cbAutoReplyChecked);
  autoLayout->addLayout(ListWithButtons(lvAutoReply, {btnAddAutoReply, btnEditAutoReply, btnDeleteAutoReply,
                                                      btnDefaultAutoReply}),
                        1);

  gbxFastReply = new QGroupBox(pnlFrameClient);
  gbxFastReply->setObjectName(QStringLiteral("gbxFastReply"));
  lblFastReply = new QLabel(gbxFastReply);
  lblFastReply->setObjectName(QStringLiteral("lblFastReply"));
  lvFastReply = list(gbxFastReply, "lvFastReply");
  lblFastReply->setBuddy(lvFastReply);
  btnAddFastReply = button(gbxFastReply, "btnAddFastReply");
  btnEditFastReply = button(gbxFastReply, "btnEditFastReply");
  btnDeleteFastReply = button(gbxFastReply, "btnDeleteFastReply");
  auto* fastLayout = new QVBoxLayout(gbxFastReply);
  fastLayout->setContentsMargins(8, 4, 8, 6);
  fastLayout->setSpacing(4);
  fastLayout->addWidget(lblFastReply);
  fastLayout->addLayout(ListWithButtons(lvFastReply, {btnAddFastReply, btnEditFastReply, btnDeleteFastReply}),
                        1);

  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(12, 4, 12, 4);
  // Spare height is shared 3 to 2 in favour of the automatic replies.
  layout->addWidget(gbxAutoReply, 3);
  layout->addWidget(gbxFastReply, 2);
  QWidget* order[] = {cbAutoReplyChecked, lvAutoReply,         btnAddAutoReply, btnEditAutoReply,
                      btnDeleteAutoReply, btnDefaultAutoReply, lvFastReply,     btnAddFastReply,
                      btnEditFastReply,   btnDeleteFastReply};
  // Links each widget to the one before it in the array, so the array order is the Tab order.
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  connect(cbAutoReplyChecked, &QCheckBox::toggled, this, [this] { RefreshButtons(); });
  connect(lvAutoReply, &QListWidget::currentRowChanged, this, [this] { RefreshButtons(); });
  connect(lvFastReply, &QListWidget::currentRowChanged, this, [this] { RefreshButtons(); });
  // A double click or Enter on an automatic reply makes it the default; on
  // a quick reply it edits it.
  auto makeDefault = [this] {
    // A double click can raise both signals below. After the first, the row is already the default
    // and the button is disabled, so the second does nothing.
    if (btnDefaultAutoReply->isEnabled()) btnDefaultAutoReplyClick();
  };
  connect(lvAutoReply, &QListWidget::itemDoubleClicked, this, makeDefault);
  connect(lvAutoReply, &QListWidget::itemActivated, this, makeDefault);
  connect(btnAddAutoReply, &QPushButton::clicked, this, &TSysOptionsAutoReplyFrame::btnAddAutoReplyClick);
  connect(btnEditAutoReply, &QPushButton::clicked, this, &TSysOptionsAutoReplyFrame::btnEditAutoReplyClick);
  connect(btnDeleteAutoReply, &QPushButton::clicked, this,
          &TSysOptionsAutoReplyFrame::btnDeleteAutoReplyClick);
  connect(btnDefaultAutoReply, &QPushButton::clicked, this,
          &TSysOptionsAutoReplyFrame::btnDefaultAutoReplyClick);
  connect(btnAddFastReply, &QPushButton::clicked, this, &TSysOptionsAutoReplyFrame::btnAddFastReplyClick);
  connect(btnEditFastReply, &QPushButton::clicked, this, &TSysOptionsAutoReplyFrame::btnEditFastReplyClick);
  connect(btnDeleteFastReply, &QPushButton::clicked, this,
          &TSysOptionsAutoReplyFrame::btnDeleteFastReplyClick);
  // No signal has fired yet, so the first state of the buttons is set by hand.
  RefreshButtons();
}

TSysOptionsAutoReplyFrame::~TSysOptionsAutoReplyFrame() = default;

QString TSysOptionsAutoReplyFrame::GetTitle() { return AppStr().AutoReplyTitle; }

void TSysOptionsAutoReplyFrame::Translate() {
  gbxAutoReply->setTitle(QStringLiteral("自动回复"));
  cbAutoReplyChecked->setText(QStringLiteral("离开、忙碌、请勿打扰时自动回复(每条100字以内)"));
  lvAutoReply->setAccessibleName(QStringLiteral("自动回复"));
  btnAddAutoReply->setText(QStringLiteral("添加"));
  btnEditAutoReply->setText(QStringLiteral("修改"));
  btnDeleteAutoReply->setText(QStringLiteral("删除"));
  btnDefaultAutoReply->setText(QStringLiteral("默认"));
  gbxFastReply->setTitle(QStringLiteral("快捷回复"));
  lblFastReply->setText(QStringLiteral("设置快捷回复(每条50字以内)"));
  btnAddFastReply->setText(QStringLiteral("添加"));
  btnEditFastReply->setText(QStringLiteral("修改"));
  btnDeleteFastReply->setText(QStringLiteral("删除"));
  TBaseOptionsFrame::Translate();
  // The default reply carries a translated mark in its row text, so the rows have to be rebuilt
  // when the language texts are set.
  RefreshAutoReplies();
}

// Replaces whatever was edited on the page with the stored values. Without a configuration the
// page shows the defaults of an empty TUserReplyInfo.
void TSysOptionsAutoReplyFrame::LoadOptions() {
  const TUserReplyInfo& stored = StoredReplies();
  cbAutoReplyChecked->setChecked(stored.AutoReplyChecked);
  // Has to be set before RefreshAutoReplies, which uses it to decide which row gets the mark.
  m_defaultIndex = stored.AutoReplyIndex;
  m_autoReplies->Assign(&stored.AutoReplyList());
  m_fastReplies->Assign(&stored.FastReplyList());
  RefreshAutoReplies();
  RefreshFastReplies();
  // Needed although the signals call it too: setChecked emits toggled only when the state really
  // changes.
  RefreshButtons();
}

void TSysOptionsAutoReplyFrame::RefreshAutoReplies() {
  // Read before clear(), which drops the selection.
  const int selected = SelectedRow(lvAutoReply);
  lvAutoReply->clear();
  for (int i = 0; i < m_autoReplies->GetCount(); ++i) {
    auto* item = new QListWidgetItem(m_autoReplies->GetItem(i)->Str());
    if (i == m_defaultIndex) {
      // The mark goes into the row text only. The reply in m_autoReplies stays without it, so the
      // row text must not be read back as the reply.
      item->setText(item->text() + QLatin1Char(' ') + ResDefault.Text());
      QFont bold = lvAutoReply->font();
      bold.setBold(true);
      item->setFont(bold);
    }
    lvAutoReply->addItem(item);
  }
  // Keeps the selection at the same place or moves it to the new last row. With three rows and row
  // 2 deleted, qMin(2, 1) selects row 1. With nothing selected, -1 stays -1.
  lvAutoReply->setCurrentRow(qMin(selected, lvAutoReply->count() - 1));
}

void TSysOptionsAutoReplyFrame::RefreshFastReplies() {
  const int selected = SelectedRow(lvFastReply);
  lvFastReply->clear();
  for (int i = 0; i < m_fastReplies->GetCount(); ++i) lvFastReply->addItem(m_fastReplies->GetItem(i)->Str());
  lvFastReply->setCurrentRow(qMin(selected, lvFastReply->count() - 1));
}

// Switching automatic replies off disables their list and buttons but leaves the quick replies
// usable.
void TSysOptionsAutoReplyFrame::RefreshButtons() {
  const bool on = cbAutoReplyChecked->isChecked();
  const int autoRow = SelectedRow(lvAutoReply);
  lvAutoReply->setEnabled(on);
  btnAddAutoReply->setEnabled(on);
  btnEditAutoReply->setEnabled(on && autoRow >= 0);
  btnDeleteAutoReply->setEnabled(on && autoRow >= 0);
  // There is nothing to do for the reply that already is the default.
  btnDefaultAutoReply->setEnabled(on && autoRow >= 0 && autoRow != m_defaultIndex);
  const bool fastSelected = SelectedRow(lvFastReply) >= 0;
  btnEditFastReply->setEnabled(fastSelected);
  btnDeleteFastReply->setEnabled(fastSelected);
}

// Brings m_defaultIndex back into the list after its length changed. The first reply added to an
// empty list turns -1 into 0 and so becomes the default. With three replies and default 2,
// deleting row 2 leaves a count of 2 and gives 1.
void TSysOptionsAutoReplyFrame::ClampDefault() {
  const int count = m_autoReplies->GetCount();
  m_defaultIndex = count == 0 ? -1 : qBound(0, m_defaultIndex, count - 1);
}

void TSysOptionsAutoReplyFrame::AddAutoReply(const QString& text) {
  m_autoReplies->AddStr(text);
  // Comes before the refresh, which marks the row at m_defaultIndex.
  ClampDefault();
  RefreshAutoReplies();
  // Selects the new reply, in place of the row the refresh had kept.
  lvAutoReply->setCurrentRow(m_autoReplies->GetCount() - 1);
  RefreshButtons();
}

void TSysOptionsAutoReplyFrame::DeleteAutoReply(int index) {
  // Also catches the -1 that SelectedRow gives when nothing is selected, so the button handler can
  // pass its result on unchecked.
  if (index < 0 || index >= m_autoReplies->GetCount()) return;
  m_autoReplies->Delete(index);
  ClampDefault();
  RefreshAutoReplies();
  RefreshButtons();
}

void TSysOptionsAutoReplyFrame::SetDefaultAutoReply(int index) {
  if (index < 0 || index >= m_autoReplies->GetCount()) return;
  // Only the index changes. The replies keep their order.
  m_defaultIndex = index;
  RefreshAutoReplies();
  RefreshButtons();
}

void TSysOptionsAutoReplyFrame::btnAddAutoReplyClick() {
  QString text;
  // When the dialog reports false, the list is left untouched.
  if (TEditAutoReplyForm::Execute(this, text)) AddAutoReply(text);
}

void TSysOptionsAutoReplyFrame::btnEditAutoReplyClick() {
  const int row = SelectedRow(lvAutoReply);
  if (row < 0) return;
  // Taken from the working list and not from the row, whose text may end in the default mark.
  QString text = m_autoReplies->GetItem(row)->Str();
  // The row is checked again after the dialog, in case the list became shorter while it was open.
  if (!TEditAutoReplyForm::Execute(this, text) || row >= m_autoReplies->GetCount()) return;
  m_autoReplies->GetItem(row)->SetStr(text);
  RefreshAutoReplies();
  RefreshButtons();
}

void TSysOptionsAutoReplyFrame::btnDeleteAutoReplyClick() { DeleteAutoReply(SelectedRow(lvAutoReply)); }

void TSysOptionsAutoReplyFrame::btnDefaultAutoReplyClick() { SetDefaultAutoReply(SelectedRow(lvAutoReply)); }

void TSysOptionsAutoReplyFrame::btnAddFastReplyClick() {
  QString text;
  if (!TEditFastReplyForm::Execute(this, text)) return;
  m_fastReplies->AddStr(text);
  RefreshFastReplies();
  // Comes after the refresh, since the new row does not exist in the widget before it.
  lvFastReply->setCurrentRow(m_fastReplies->GetCount() - 1);
  RefreshButtons();
}

void TSysOptionsAutoReplyFrame::btnEditFastReplyClick() {
  const int row = SelectedRow(lvFastReply);
  if (row < 0) return;
  QString text = m_fastReplies->GetItem(row)->Str();
  // The same second check of the row as for the automatic replies.
  if (!TEditFastReplyForm::Execute(this, text) || row >= m_fastReplies->GetCount()) return;
  m_fastReplies->GetItem(row)->SetStr(text);
  RefreshFastReplies();
  RefreshButtons();
}

void TSysOptionsAutoReplyFrame::btnDeleteFastReplyClick() {
  const int row = SelectedRow(lvFastReply);
  if (row < 0) return;
  // Quick replies have no default, so no index has to be adjusted.
  m_fastReplies->Delete(row);
  RefreshFastReplies();
  RefreshButtons();
}

// The lists are compared through their XML text, which covers all replies and their order in one
// step. Without a configuration the comparison is against the empty defaults.
bool TSysOptionsAutoReplyFrame::IsModified() const {
  const TUserReplyInfo& stored = StoredReplies();
  return cbAutoReplyChecked->isChecked() != stored.AutoReplyChecked ||
         m_defaultIndex != stored.AutoReplyIndex ||
         m_autoReplies->SaveToXmlText(true) != stored.AutoReplyList().SaveToXmlText(true) ||
         m_fastReplies->SaveToXmlText(true) != stored.FastReplyList().SaveToXmlText(true);
}

void TSysOptionsAutoReplyFrame::SaveOptions() {
  TMyConfig* config = CurrentMyConfig();
  // Without a configuration there is nowhere to store to, and the edits stay on the page.
  if (config == nullptr) return;
  TUserReplyInfo& stored = config->UserReplyInfo();
  stored.AutoReplyChecked = cbAutoReplyChecked->isChecked();
  stored.AutoReplyIndex = m_defaultIndex;
  // Fills the configuration object from the working lists. Its Save() is not called here.
  stored.AutoReplyList().Assign(m_autoReplies.get());
  stored.FastReplyList().Assign(m_fastReplies.get());
}

}  // namespace quarv
