/*
 * Runs the recording settings dialog from request to reply. The constructor builds the controls,
 * joins the message bus and then asks for the settings; the report comes back as a message that
 * replaces m_settings and moves the controls. On OK, CanApply checks the folder, writes the
 * controls into that same object and sends it as XML, so a field without a control goes back with
 * the value it arrived with. Execute and BrowseFolder both wait in nested event loops in which the
 * form can be destroyed, so each holds a QPointer to it.
 */
#include "quarv/VideoRecordSettingsFrm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QVBoxLayout>
#include <exception>

#include "quarv/CmdSenders.h"
#include "quarv/FadexMisc.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvPathDialog.h"
#include "quarv/QuarvSystem.h"
#include "quarv/QuarvTranslator.h"
#include "quarv/RecordCmdSender.h"
#include "quarv/RecordMsgs.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQMsgs.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// The size without the bar: the constructor adds kBarHeight to the height.
constexpr int kRecordSettingsWidth = 400;
constexpr int kRecordSettingsHeight = 300;

// The slider holds an index into kFpsValues or kBpsValues, not the value itself. Its range of 0 to
// 4 is what keeps the table lookups in CanApply within bounds. It starts at position 1, which
// stands for 5 in the first table and 3 in the second.
QSlider* NewRecordSlider(QWidget* parent, const char* name) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setObjectName(QString::fromLatin1(name));
  slider->setRange(0, TVideoRecordSettingsForm::kPositions - 1);
  slider->setPageStep(1);
  slider->setTickPosition(QSlider::TicksBelow);
  slider->setTickInterval(1);
  slider->setValue(TVideoRecordSettingsForm::kDefaultPosition);
  return slider;
}

QLabel* NewRecordLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

// The position whose table value is value; -1 when none is.
int RecordPositionOf(const int (&values)[TVideoRecordSettingsForm::kPositions], int value) {
  // In kFpsValues, 20 is found at position 3, while 15 is not in the table and gives -1.
  for (int i = 0; i < TVideoRecordSettingsForm::kPositions; ++i)
    if (values[i] == value) return i;
  return -1;
}

}  // namespace

// m_settings is never null: it starts as a default object, so Settings() can be called before a
// report has come.
TVideoRecordSettingsForm::TVideoRecordSettingsForm(QWidget* owner)
    : TBaseDialogForm(owner), m_settings(std::make_unique<TFadexVideoRecordParam>()) {
  setObjectName(QStringLiteral("VideoRecordSettingsForm"));
  SetBorderStyle(bsDialog);
  lblFPS = NewRecordLabel(pnlBkClient, "lblFPS");
  lblFPSLow = NewRecordLabel(pnlBkClient, "lblFPSLow");
  lblFPSHigh = NewRecordLabel(pnlBkClient, "lblFPSHigh");
  trbFPS = NewRecordSlider(pnlBkClient, "trbFPS");
  lblFPS->setBuddy(trbFPS);
  lblBPS = NewRecordLabel(pnlBkClient, "lblBPS");
  lblBPSLow = NewRecordLabel(pnlBkClient, "lblBPSLow");
  lblBPSHigh = NewRecordLabel(pnlBkClient, "lblBPSHigh");
  trbBPS = NewRecordSlider(pnlBkClient, "trbBPS");
  lblBPS->setBuddy(trbBPS);
  auto* quality = new QGridLayout;
  quality->setHorizontalSpacing(8);
  quality->addWidget(lblFPS, 0, 0);
  quality->addWidget(lblFPSLow, 0, 1);
  quality->addWidget(trbFPS, 0, 2);
  quality->addWidget(lblFPSHigh, 0, 3);
  quality->addWidget(lblBPS, 1, 0);
  quality->addWidget(lblBPSLow, 1, 1);
  quality->addWidget(trbBPS, 1, 2);
  quality->addWidget(lblBPSHigh, 1, 3);
  // Only the slider column takes extra width, so both sliders stay equally long and the labels
  // keep their size.
  quality->setColumnStretch(2, 1);

  rbDisplay = new QGroupBox(pnlBkClient);
  rbDisplay->setObjectName(QStringLiteral("rbDisplay"));
  rbMainDisplay = new QRadioButton(rbDisplay);
  rbMainDisplay->setObjectName(QStringLiteral("rbMainDisplay"));
  rbExtendedDisplay = new QRadioButton(rbDisplay);
  rbExtendedDisplay->setObjectName(QStringLiteral("rbExtendedDisplay"));
  // Radio buttons with the same parent exclude each other, so with this one checked at the start
  // there is a choice for SelectedDisplay to read.
  rbMainDisplay->setChecked(true);
  auto* displays = new QHBoxLayout(rbDisplay);
  displays->addWidget(rbMainDisplay, 1);
  displays->addWidget(rbExtendedDisplay, 1);
  // The recording can take another screen only when there is one.
  rbDisplay->setEnabled(QGuiApplication::screens().size() > 1);

  grpSavePath = new QGroupBox(pnlBkClient);
  grpSavePath->setObjectName(QStringLiteral("grpSavePath"));
  lblSavePath = NewRecordLabel(grpSavePath, "lblSavePath");
  edtSavePath = new QLineEdit(grpSavePath);
  edtSavePath->setObjectName(QStringLiteral("edtSavePath"));
  lblSavePath->setBuddy(edtSavePath);
  btnSavePath = new QPushButton(grpSavePath);
  btnSavePath->setObjectName(QStringLiteral("btnSavePath"));
  // An auto-default button would take Enter while it has the focus; without that, Enter stays with
  // OK.
  btnSavePath->setAutoDefault(false);
  auto* folder = new QGridLayout(grpSavePath);
  folder->addWidget(lblSavePath, 0, 0, 1, 2);
  folder->addWidget(edtSavePath, 1, 0);
  folder->addWidget(btnSavePath, 1, 1);
  folder->setColumnStretch(0, 1);

  auto* layout = new QVBoxLayout(pnlBkClient);
  layout->setContentsMargins(16, 12, 16, 8);
  layout->setSpacing(10);
  layout->addLayout(quality);
  layout->addWidget(rbDisplay);
  layout->addWidget(grpSavePath);
  layout->addStretch(1);
  // Each call continues from the widget where the previous one ended, so a new control has to be
  // linked in at its place in the chain.
  setTabOrder(trbFPS, trbBPS);
  setTabOrder(trbBPS, rbMainDisplay);
  setTabOrder(rbMainDisplay, rbExtendedDisplay);
  setTabOrder(rbExtendedDisplay, edtSavePath);
  setTabOrder(edtSavePath, btnSavePath);
  setTabOrder(btnSavePath, btnOk);
  setTabOrder(btnOk, btnCancel);
  btnOk->setDefault(true);
  resize(kRecordSettingsWidth, kRecordSettingsHeight + kBarHeight);

  // The click opens the browser from the event loop, after the button's own
  // handling has finished.
  connect(btnSavePath, &QPushButton::clicked, this, [this] {
    QMetaObject::invokeMethod(this, &TVideoRecordSettingsForm::BrowseFolder, Qt::QueuedConnection);
  });
  // The listeners are added before the request goes out, so that even an immediate answer finds
  // the form listening.
  WindowContext& app = WindowCtx();
  app.Bus().AddListener(this, &TVideoRecordSettingsForm::OnSettingsReport);
  app.Bus().AddListener(this, &TVideoRecordSettingsForm::OnConfMainFormDestroyed);
  app.CmdSenders().Record().GetRecordSettings();
}

// The bus was given this object as a listener, so it must be taken off before the object is gone.
TVideoRecordSettingsForm::~TVideoRecordSettingsForm() { WindowCtx().Bus().RemoveListener(this); }

bool TVideoRecordSettingsForm::Execute(QWidget* owner) {
  // Owned by the owner's window: the title bar's own style stays on the bar.
  TVideoRecordSettingsForm* form = CreateForm<TVideoRecordSettingsForm>(owner ? owner->window() : nullptr);
  // The form may be destroyed while the modal loop runs, for instance together with its owner. The
  // pointer is then null and the delete below does nothing.
  const QPointer<TVideoRecordSettingsForm> alive = form;
  form->trbFPS->setFocus();
  const bool ok = form->ShowModal() == mrOk;
  delete alive.data();
  return ok;
}

// Sets the Chinese texts first, then lets the base class translate, then puts the enum's names on
// the screens. Accessible names are copied from the controls last, so they match the final texts.
void TVideoRecordSettingsForm::Translate() {
  setWindowTitle(QStringLiteral("录制设置"));
  lblFPS->setText(QStringLiteral("流畅度："));
  lblBPS->setText(QStringLiteral("清晰度："));
  for (QLabel* low : {lblFPSLow, lblBPSLow}) low->setText(QStringLiteral("低"));
  for (QLabel* high : {lblFPSHigh, lblBPSHigh}) high->setText(QStringLiteral("高"));
  rbDisplay->setTitle(QStringLiteral("录制区域"));
  rbMainDisplay->setText(QStringLiteral("主屏幕"));
  rbExtendedDisplay->setText(QStringLiteral("扩展屏幕"));
  grpSavePath->setTitle(QStringLiteral("会议录制保存目录"));
  lblSavePath->setText(QStringLiteral("将会议录制文件保存在此文件夹："));
  btnSavePath->setText(QStringLiteral("浏览..."));
  TBaseDialogForm::Translate();
  // The screens are named in the language's common section.
  QStringList names;
  Translator().TranslateEnumNames(names, QuarvEnumInfo(TRecordDisplayEnum{}));
  // The names are indexed by the enum's values, so both must be there; otherwise the texts set
  // above stay.
  if (names.size() == 2) {
    rbMainDisplay->setText(names.at(rdeMainDisplay));
    rbExtendedDisplay->setText(names.at(rdeExtendedDisplay));
  }
  setAccessibleName(windowTitle());
  trbFPS->setAccessibleName(lblFPS->text());
  trbBPS->setAccessibleName(lblBPS->text());
  // The cast holds because all three are buttons; a widget of another kind must not be added to
  // this list.
  for (QWidget* control : std::initializer_list<QWidget*>{rbMainDisplay, rbExtendedDisplay, btnSavePath})
    control->setAccessibleName(static_cast<QAbstractButton*>(control)->text());
  edtSavePath->setAccessibleName(lblSavePath->text());
}

QString TVideoRecordSettingsForm::Folder() const { return edtSavePath->text(); }

int TVideoRecordSettingsForm::Smoothness() const { return trbFPS->value(); }

int TVideoRecordSettingsForm::SelectedDisplay() const {
  return rbExtendedDisplay->isChecked() ? rdeExtendedDisplay : rdeMainDisplay;
}

void TVideoRecordSettingsForm::OnSettingsReport(TRecordSettingsReportMsg& msg) {
  // A report that does not parse changes nothing: the dialog keeps what it shows.
  auto settings = std::make_unique<TFadexVideoRecordParam>();
  try {
    // Parsing fills a separate object, so a failure halfway cannot leave m_settings partly
    // overwritten.
    settings->LoadFromXmlBuffer(msg.GetData(), msg.GetDataSize());
  } catch (const std::exception&) {
    return;
  }
  m_settings = std::move(settings);
  edtSavePath->setText(m_settings->recpath);
  // A rate of 20 moves the slider to position 3; a rate outside the table leaves it where it
  // stands.
  if (const int fps = RecordPositionOf(kFpsValues, m_settings->recfps); fps >= 0) trbFPS->setValue(fps);
  if (const int bps = RecordPositionOf(kBpsValues, m_settings->recbps); bps >= 0) trbBPS->setValue(bps);
  // With a single screen the buttons stay on the main one, and the reported recdisplay is kept in
  // m_settings for the reply.
  if (rbDisplay->isEnabled()) {
    if (m_settings->recdisplay == rdeExtendedDisplay) {
      rbExtendedDisplay->setChecked(true);
    } else if (m_settings->recdisplay == rdeMainDisplay) {
      rbMainDisplay->setChecked(true);
    }
  }
  // From here on CanApply sends the settings.
  m_settingsLoaded = true;
}

void TVideoRecordSettingsForm::BrowseFolder() {
  // Clicks are queued, so a second one can arrive while the browser is open; it is dropped here.
  if (m_pathDialog != nullptr) return;
  const QPointer<TVideoRecordSettingsForm> alive = this;
  TQuarvPathDialog browse;
  browse.Caption = AppStr().BrowseForFolder;
  browse.Path = edtSavePath->text();
  // Points to a local object, so it is valid only while Execute runs and is cleared right after.
  m_pathDialog = &browse;
  const bool chosen = browse.Execute(this);
  // If the form died during the browser's loop, its members are gone too and must not be touched.
  if (!alive) return;
  m_pathDialog = nullptr;
  if (chosen) edtSavePath->setText(browse.Path);
}

// Returning false keeps the dialog open, with the focus in the folder box for a correction. A
// folder of blanks only counts as empty.
bool TVideoRecordSettingsForm::CanApply() {
  const QString folder = edtSavePath->text().trimmed();
  if (folder.isEmpty() || !TPalvofn::IsFolderWritable(folder)) {
    SkinObject().ShowInfo(this, WideFormat(AppStr().PathInvalidOrReadOnlyFmt, folder));
    edtSavePath->setFocus();
    return false;
  }
  // Without a report m_settings still holds defaults, and sending them would overwrite settings
  // the dialog does not show.
  if (!m_settingsLoaded) return true;
  m_settings->recpath = edtSavePath->text();
  // Position 4 sends 25 frames and position 0 sends 1.
  m_settings->recfps = kFpsValues[trbFPS->value()];
  m_settings->recbps = kBpsValues[trbBPS->value()];
  if (rbDisplay->isEnabled()) m_settings->recdisplay = SelectedDisplay();
  WindowCtx().CmdSenders().Record().SetRecordSettings(m_settings->SaveToXmlText(false));
  return true;
}

void TVideoRecordSettingsForm::OnConfMainFormDestroyed(TUIConfMainFormDestroyedMsg&) {
  // The browser is rejected before the form closes, so that its nested loop inside BrowseFolder
  // can end. The window is tested as well because m_pathDialog is set before Execute is called.
  if (m_pathDialog != nullptr && m_pathDialog->Window() != nullptr) m_pathDialog->Window()->reject();
  close();
}

QUARV_REGISTER_FORM_CLASS(TVideoRecordSettingsForm, [](QWidget* owner) -> QWidget* {
  return CreateForm<TVideoRecordSettingsForm>(owner);
});

}  // namespace quarv
