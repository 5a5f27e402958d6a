#include "quarv/SysOptionsBasicSoundFram.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvOpenDialog.h"
#include "quarv/QuarvPaths.h"

namespace quarv {

namespace {

const char* const kTag = "Tag";
constexpr int kTitleWidth = 130;
constexpr int kPlayWidth = 40;
constexpr int kSwitchWidth = 72;
constexpr int kBrowseWidth = 72;

const char* const kRowTitles[TSysOptionsBasicSoundFrame::kRowCount] = {
    "好友消息", "部门消息", "好友上线", "语音视频呼叫", "系统消息", "电话按键音"};

}  // namespace

const std::array<TSysOptionsBasicSoundFrame::TRowStore, TSysOptionsBasicSoundFrame::kRowCount>&
TSysOptionsBasicSoundFrame::Stores() {
  static const std::array<TRowStore, kRowCount> stores{{
      {&TSysSoundInfo::FriendMsgSoundEnabled, &TSysSoundInfo::FriendMsgSoundFile},
      {&TSysSoundInfo::GroupMsgSoundEnabled, &TSysSoundInfo::GroupMsgSoundFile},
      {&TSysSoundInfo::FriendOnlineSoundEnabled, &TSysSoundInfo::FriendOnlineSoundFile},
      {&TSysSoundInfo::MediaInviteSoundEnabled, &TSysSoundInfo::MediaInviteSoundFile},
      {&TSysSoundInfo::SysMsgSoundEnabled, &TSysSoundInfo::SysMsgSoundFile},
      {&TSysSoundInfo::PhoneKeySoundEnabled, &TSysSoundInfo::PhoneKeySoundFile},
  }};
  return stores;
}

TSysOptionsBasicSoundFrame::TSysOptionsBasicSoundFrame(QWidget* owner) : TBaseOptionsFrame(owner) {
  setObjectName(QStringLiteral("SysOptionsBasicSoundFrame"));
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  // The headers, switches and file labels show texts set by the page (no
  // names: the language file does not replace them).
  auto header = [&](int column) {
    auto* label = new QLabel(pnlFrameClient);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    grid->addWidget(label, 0, column);
    return label;
  };
  lblHeaderType = header(0);
  lblHeaderAudition = header(1);
  lblHeaderStatus = header(2);
  lblHeaderFile = header(3);

  pnlSounds = new QWidget(pnlFrameClient);
  pnlSounds->setObjectName(QStringLiteral("pnlSounds"));
  auto* rows = new QGridLayout(pnlSounds);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setHorizontalSpacing(8);
  QWidget* previous = nullptr;
  for (int i = 0; i < kRowCount; ++i) {
    TSoundRow& row = Rows[static_cast<size_t>(i)];
    const QString n = QString::number(i + 1);
    row.lblTitle = new QLabel(pnlSounds);
    row.lblTitle->setObjectName(QStringLiteral("lblSound") + n);
    row.btnPlay = new QToolButton(pnlSounds);
    row.btnPlay->setObjectName(QStringLiteral("btnPlay") + n);
    row.btnPlay->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    row.btnPlay->setFocusPolicy(Qt::StrongFocus);
    row.btnSwitch = new QPushButton(pnlSounds);
    row.btnSwitch->setAutoDefault(false);
    row.btnSwitch->setProperty(kTag, 1);
    row.lblFile = new QLabel(pnlSounds);
    row.lblFile->setMinimumWidth(80);
    row.lblFile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row.btnBrowse = new QPushButton(pnlSounds);
    row.btnBrowse->setObjectName(QStringLiteral("btnBrowse") + n);
    row.btnBrowse->setAutoDefault(false);
    row.btnBrowse->setFixedWidth(kBrowseWidth);
    row.btnSwitch->setFixedWidth(kSwitchWidth);
    row.lblFile->installEventFilter(this);
    rows->addWidget(row.lblTitle, i, 0);
    rows->addWidget(row.btnPlay, i, 1);
    rows->addWidget(row.btnSwitch, i, 2);
    rows->addWidget(row.lblFile, i, 3);
    rows->addWidget(row.btnBrowse, i, 4);
    if (previous != nullptr) setTabOrder(previous, row.btnPlay);
    setTabOrder(row.btnPlay, row.btnSwitch);
    setTabOrder(row.btnSwitch, row.btnBrowse);
    previous = row.btnBrowse;
    connect(row.btnSwitch, &QPushButton::clicked, this, [this, i] { ToggleSwitch(i); });
    connect(row.btnPlay, &QToolButton::clicked, this, [this, i] { PlayRow(i); });
    connect(row.btnBrowse, &QPushButton::clicked, this, [this, i] { BrowseRow(i); });
  }
  // The header and the rows share their column widths, so they line up.
  for (QGridLayout* columns : {grid, rows}) {
    columns->setColumnMinimumWidth(0, kTitleWidth);
    columns->setColumnMinimumWidth(1, kPlayWidth);
    columns->setColumnMinimumWidth(2, kSwitchWidth);
    columns->setColumnStretch(3, 1);
  }
  grid->setColumnMinimumWidth(4, kBrowseWidth);
  rows->setColumnMinimumWidth(4, kBrowseWidth);

  cbDisableAllSound = new QCheckBox(pnlFrameClient);
  cbDisableAllSound->setObjectName(QStringLiteral("cbDisableAllSound"));
  connect(cbDisableAllSound, &QCheckBox::clicked, this, [this] { UpdateRowControls(); });

  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->addLayout(grid);
  layout->addWidget(pnlSounds);
  layout->addWidget(cbDisableAllSound);
  layout->addStretch(1);
  UpdateRowControls();
}

TSysOptionsBasicSoundFrame::~TSysOptionsBasicSoundFrame() = default;

QString TSysOptionsBasicSoundFrame::GetTitle() { return AppStr().SoundTitle; }

void TSysOptionsBasicSoundFrame::Translate() {
  for (int i = 0; i < kRowCount; ++i) {
    TSoundRow& row = Rows[static_cast<size_t>(i)];
    row.lblTitle->setText(QString::fromUtf8(kRowTitles[i]));
    row.btnPlay->setToolTip(QStringLiteral("试听"));
    row.btnPlay->setAccessibleName(QStringLiteral("试听"));
    row.btnBrowse->setText(QStringLiteral("选择"));
    row.btnBrowse->setToolTip(QStringLiteral("更改"));
  }
  cbDisableAllSound->setText(QStringLiteral("关闭所有声音"));
  TBaseOptionsFrame::Translate();
  lblHeaderType->setText(ResSoundType.Text());
  lblHeaderAudition->setText(ResAudition.Text());
  lblHeaderStatus->setText(ResStatus.Text());
  lblHeaderFile->setText(ResSoundFile.Text());
  UpdateRowControls();
}

bool TSysOptionsBasicSoundFrame::SwitchOn(const QPushButton* button) {
  return (button->property(kTag).toInt() & 1) != 0;
}

void TSysOptionsBasicSoundFrame::ToggleSwitch(int row) {
  QPushButton* button = Rows[static_cast<size_t>(row)].btnSwitch;
  button->setProperty(kTag, button->property(kTag).toInt() ^ 1);
  UpdateRowControls();
}

QString TSysOptionsBasicSoundFrame::RowFile(int row) const {
  return Rows[static_cast<size_t>(row)].lblFile->toolTip();
}

void TSysOptionsBasicSoundFrame::SetRowFile(int row, const QString& fileName) {
  Rows[static_cast<size_t>(row)].lblFile->setToolTip(fileName);
  ElideRowFile(row);
}

void TSysOptionsBasicSoundFrame::ElideRowFile(int row) {
  // The file's name; its whole path is the hint.
  QLabel* label = Rows[static_cast<size_t>(row)].lblFile;
  const QString name = QFileInfo(label->toolTip()).fileName();
  label->setText(label->fontMetrics().elidedText(name, Qt::ElideMiddle, label->width()));
}

// A file label elides its path again whenever its width changes.
bool TSysOptionsBasicSoundFrame::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    for (int i = 0; i < kRowCount; ++i) {
      if (Rows[static_cast<size_t>(i)].lblFile == watched) ElideRowFile(i);
    }
  }
  return TBaseOptionsFrame::eventFilter(watched, event);
}

void TSysOptionsBasicSoundFrame::PlayRow(int row) { TPalvofn::PlaySound(RowFile(row), false); }

void TSysOptionsBasicSoundFrame::BrowseRow(int row) {
  TQuarvOpenDialog dialog;
  dialog.DefaultExt = QStringLiteral("wav");
  dialog.Filter = ResSoundFilter.Text();
  const QString current = RowFile(row);
  if (QFileInfo(current).isFile()) {
    dialog.InitialDir = QFileInfo(current).absolutePath();
    dialog.FileName = current;
  } else {
    dialog.InitialDir = paths::ShippedPath(QStringLiteral("Sounds"));
  }
  if (!dialog.Execute(this)) return;
  TPalvofn::ProcessMessages();
  SetRowFile(row, dialog.FileName);
}

void TSysOptionsBasicSoundFrame::UpdateRowControls() {
  const bool enabled = !cbDisableAllSound->isChecked();
  for (QWidget* child : pnlSounds->findChildren<QWidget*>()) child->setEnabled(enabled);
  for (const TSoundRow& row : Rows) {
    row.btnSwitch->setText(SwitchOn(row.btnSwitch) ? AppStr().OpenBtnCaption : AppStr().CloseBtnCaption);
  }
}

void TSysOptionsBasicSoundFrame::LoadOptions() {
  const TMyConfig* config = CurrentMyConfig();
  if (config == nullptr) return;
  const TSysSoundInfo& info = config->SysSoundInfo();
  cbDisableAllSound->setChecked(info.DisableAllSounds);
  for (int i = 0; i < kRowCount; ++i) {
    const TRowStore& store = Stores()[static_cast<size_t>(i)];
    Rows[static_cast<size_t>(i)].btnSwitch->setProperty(kTag, info.*store.enabled ? 1 : 0);
    SetRowFile(i, info.*store.file);
  }
  UpdateRowControls();
}

bool TSysOptionsBasicSoundFrame::IsModified() const {
  const TMyConfig* config = CurrentMyConfig();
  if (config == nullptr) return false;
  const TSysSoundInfo& info = config->SysSoundInfo();
  if (cbDisableAllSound->isChecked() != info.DisableAllSounds) return true;
  for (int i = 0; i < kRowCount; ++i) {
    const TRowStore& store = Stores()[static_cast<size_t>(i)];
    if (SwitchOn(Rows[static_cast<size_t>(i)].btnSwitch) != info.*store.enabled) return true;
    if (RowFile(i) != info.*store.file) return true;
  }
  return false;
}

void TSysOptionsBasicSoundFrame::SaveOptions() {
  TMyConfig* config = CurrentMyConfig();
  if (config == nullptr) return;
  TSysSoundInfo& info = config->SysSoundInfo();
  info.DisableAllSounds = cbDisableAllSound->isChecked();
  for (int i = 0; i < kRowCount; ++i) {
    const TRowStore& store = Stores()[static_cast<size_t>(i)];
    info.*store.enabled = SwitchOn(Rows[static_cast<size_t>(i)].btnSwitch);
    info.*store.file = RowFile(i);
  }
  UpdateRowControls();
}

}  // namespace quarv
