/*
 * Moves a crowd's basic data between the crowd object and the page's fields. LoadOptions fills the
 * fields and opens or locks them by CanEdit, which the base class works out in SetCrowd before it
 * calls LoadOptions. IsModified compares the fields with the crowd itself, so no separate changed
 * flag is kept. SaveOptions writes trimmed texts back, reloads the page and sends the crowd;
 * CheckOptions has to pass first, since saving does not test for an empty name.
 */
#include "quarv/CrowdInfoBasicFram.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "quarv/AllDataList.h"
#include "quarv/CmdSenders.h"
#include "quarv/Crowd.h"
#include "quarv/CrowdSender.h"
#include "quarv/LimitLengthDemo.h"
#include "quarv/PalvoConsts.h"
#include "quarv/SkinHooks.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// Counted in characters (UTF-16 code units), as typed.
constexpr int kFieldCharacters = 2;
// A minimum only; the layout's stretch lets the memos grow beyond it.
constexpr int kCrowdMemoHeight = 44;

// The skin section of the fields the creator may edit.
const QString& CrowdEditableSection() {
  // Built on the first call and kept from then on, so the returned reference stays valid.
  static const QString section = QStringLiteral("CheckBox");
  return section;
}

}  // namespace

// Creates the fields empty. The number and the creator are made read-only here for good, while the
// other three are locked or opened at each load.
TCrowdInfoBasicFrame::TCrowdInfoBasicFrame(QWidget* owner) : TBaseCrowdInfoFrame(owner) {
  setObjectName(QStringLiteral("CrowdInfoBasicFrame"));
  const auto label = [this](const char* name) {
    auto* l = new QLabel(pnlFrameClient);
    l->setObjectName(QLatin1String(name));
    return l;
  };
  const auto edit = [this](const char* name) {
    auto* e = new QLineEdit(pnlFrameClient);
    e->setObjectName(QLatin1String(name));
    return e;
  };
  const auto memo = [this](const char* name) {
    auto* m = new TLimitLengthDemo(pnlFrameClient);
    m->setObjectName(QLatin1String(name));
    m->SetLengthUnit(kFieldCharacters);
    m->SetMaxLength(kMaxTextLength);
    m->setTabChangesFocus(true);
    m->setMinimumHeight(kCrowdMemoHeight);
    return m;
  };
  lblCrowdID = label("lblCrowdID");
  edtCrowdID = edit("edtCrowdID");
  edtCrowdID->setReadOnly(true);
  lblCreator = label("lblCreator");
  edtCreator = edit("edtCreator");
  edtCreator->setReadOnly(true);
  lblCrowdName = label("lblCrowdName");
  edtCrowdName = edit("edtCrowdName");
  edtCrowdName->setMaxLength(kMaxNameLength);
  lblAnnouncement = label("lblAnnouncement");
  memAnnouncement = memo("memAnnouncement");
  lblSummary = label("lblSummary");
  memSummary = memo("memSummary");
  // The first pair spells out its type so that the braced pairs after it can convert to it.
  for (auto [l, w] : {std::pair<QLabel*, QWidget*>{lblCrowdID, edtCrowdID},
                      {lblCreator, edtCreator},
                      {lblCrowdName, edtCrowdName},
                      {lblAnnouncement, memAnnouncement},
                      {lblSummary, memSummary}})
    l->setBuddy(w);

  // The short fields beside their labels, the memos under theirs sharing
  // the height that is left.
  auto* fields = new QFormLayout;
  fields->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  fields->addRow(lblCrowdID, edtCrowdID);
  fields->addRow(lblCreator, edtCreator);
  fields->addRow(lblCrowdName, edtCrowdName);
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->addLayout(fields);
  layout->addWidget(lblAnnouncement);
  layout->addWidget(memAnnouncement, 1);
  layout->addWidget(lblSummary);
  layout->addWidget(memSummary, 1);
  setTabOrder(edtCrowdID, edtCreator);
  setTabOrder(edtCreator, edtCrowdName);
  setTabOrder(edtCrowdName, memAnnouncement);
  setTabOrder(memAnnouncement, memSummary);
}

QString TCrowdInfoBasicFrame::GetTitle() { return AppStr().CrowdInfo; }

void TCrowdInfoBasicFrame::Translate() {
  lblCrowdID->setText(QStringLiteral("群号码："));
  lblCreator->setText(QStringLiteral("创建人："));
  lblCrowdName->setText(QStringLiteral("群名称："));
  lblAnnouncement->setText(QStringLiteral("群内公告(仅成员可见):"));
  lblSummary->setText(QStringLiteral("群的简介:"));
  edtCrowdID->setAccessibleName(QStringLiteral("群号码"));
  edtCreator->setAccessibleName(QStringLiteral("创建人"));
  edtCrowdName->setAccessibleName(QStringLiteral("群名称"));
  memAnnouncement->setAccessibleName(QStringLiteral("群内公告"));
  memSummary->setAccessibleName(QStringLiteral("群的简介"));
  ResNeedCrowdName.SetText(QStringLiteral("群名称不能为空，请重新输入。"));
  ResCrowdInfoTitle.SetText(QStringLiteral("群资料"));
  TBaseCrowdInfoFrame::Translate();
}

// Overwrites the fields from the crowd, so edits not yet saved are lost on a reload.
void TCrowdInfoBasicFrame::LoadOptions() {
  TCrowd* crowd = Crowd();
  if (crowd == nullptr) return;
  edtCrowdID->setText(crowd->GetCrowdIDText());
  const TUser* creator = WindowCtx().AllUsers().FindUser(crowd->CreateUserID);
  // The creator may be missing from the user list; the field is then empty.
  edtCreator->setText(creator != nullptr ? creator->GetDisplayName() : QString());
  edtCreator->setToolTip(edtCreator->text());
  edtCrowdName->setText(crowd->CrowdName);
  // The announcement is for the members' eyes only.
  memAnnouncement->setPlainText(IsMyCrowd() ? crowd->Announcement() : QString());
  memSummary->setPlainText(crowd->Summary);
  const bool editable = CanEdit();
  // The tool tip repeats the name for those who can only read it; the creator, who can edit the
  // field, gets none.
  edtCrowdName->setToolTip(editable ? QString() : crowd->CrowdName);
  edtCrowdName->setReadOnly(!editable);
  memAnnouncement->setReadOnly(!editable);
  memSummary->setReadOnly(!editable);
  // Both branches are needed because the same page can be given another crowd: a field styled for
  // editing must lose that style when the user is not the creator there.
  for (QWidget* field : {static_cast<QWidget*>(edtCrowdName), static_cast<QWidget*>(memAnnouncement),
                         static_cast<QWidget*>(memSummary)}) {
    if (editable) {
      skinseam::Attach(field, CrowdEditableSection());
    } else {
      skinseam::Detach(field);
    }
  }
}

bool TCrowdInfoBasicFrame::CheckOptions(QWidget*& focusControl, QString& message) {
  // Somebody who cannot edit has nothing to correct, so the page never holds him up.
  if (!CanEdit()) return true;
  // Trimmed as in SaveOptions, so a name of three spaces counts as empty. The two output arguments
  // are set just on this failure.
  if (edtCrowdName->text().trimmed().isEmpty()) {
    focusControl = edtCrowdName;
    message = ResNeedCrowdName.Text();
    return false;
  }
  return true;
}

bool TCrowdInfoBasicFrame::IsModified() const {
  // Also keeps the blank announcement shown to an outsider from counting as a change, and covers a
  // page without a crowd.
  if (!CanEdit()) return false;
  const TCrowd* crowd = Crowd();
  // Compares the texts untrimmed: "abc " against a stored "abc" counts as modified, and saving
  // then puts "abc" back into the field.
  return edtCrowdName->text() != crowd->CrowdName || memSummary->toPlainText() != crowd->Summary ||
         memAnnouncement->toPlainText() != crowd->Announcement();
}

void TCrowdInfoBasicFrame::SaveOptions() {
  // Guards the pointer below too: IsModified is false without a crowd. With nothing changed,
  // nothing is sent.
  if (!IsModified()) return;
  TCrowd* crowd = Crowd();
  crowd->CrowdName = edtCrowdName->text().trimmed();
  crowd->SetAnnouncement(memAnnouncement->toPlainText().trimmed());
  crowd->Summary = memSummary->toPlainText().trimmed();
  // The trimmed texts are what the crowd holds now.
  LoadOptions();
  // Comes after the assignments because the sender is handed the crowd itself, which must already
  // hold the new texts.
  WindowCtx().CmdSenders().Crowd().ModifyCrowd(*crowd);
}

}  // namespace quarv
