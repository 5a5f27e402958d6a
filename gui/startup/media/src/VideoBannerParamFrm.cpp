/*
 * Edits the banner and the rolling caption of one device's video, with a live preview. Execute
 * runs the dialog modally: Setup requests both texts' settings, and OnTextSettingsReport stores
 * each answer and unlocks its tab. Control handlers write to m_banner or m_caption and repaint the
 * preview, and SendSettings passes both on when the dialog ends with OK. Tab maps a text type to
 * its parameters and widgets, so both tabs share the same handlers. A timer drives ScrollTick,
 * which moves the caption in the preview.
 */
#include "quarv/VideoBannerParamFrm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLoggingCategory>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>
#include <initializer_list>
#include <utility>

#include "quarv/CmdSenders.h"
#include "quarv/FadexMisc.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/GuiServices.h"
#include "quarv/GuiTimer.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/QuarvGpfn.h"
#include "quarv/QuarvTranslator.h"
#include "quarv/SkinHooks.h"
#include "quarv/VideoBannerPreview.h"
#include "quarv/VideoCmdSender.h"
#include "quarv/VideoMsgs.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

Q_LOGGING_CATEGORY(lcBanner, "palvo.gui.media.banner")

// The dialog's width and the preview panel's height.
constexpr int kBannerFormWidth = 440;
constexpr int kBannerPreviewHeight = 200;

// Colours as the video module reads them (0x00BBGGRR).
constexpr TColor kBannerRed = 0x0000FF;
constexpr TColor kBannerYellow = 0x00FFFF;
// Red 10, green 123 and blue 209, packed with red in the low byte, which gives 0xD17B0A.
constexpr TColor kCaptionBlue = 10 | (123 << 8) | (209 << 16);

// The range keeps typed and stepped values within 0 to 100, so the percent handlers receive whole
// numbers in that range.
QSpinBox* BannerPercentEdit(QWidget* parent, const char* name) {
  auto* edit = new QSpinBox(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setRange(0, 100);
  edit->setSingleStep(1);
  return edit;
}

QLabel* BannerLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

}  // namespace

QUARV_REGISTER_FORM_CLASS(TVideoBannerParamForm,
                          [](QWidget* owner) { return CreateForm<TVideoBannerParamForm>(owner); });

// The build order matters: the widgets of both tabs come first, because Tab collects pointers to
// them and BuildTab connects them. The bus listener and the scroll timer come last, when
// everything their handlers touch exists.
TVideoBannerParamForm::TVideoBannerParamForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("VideoBannerParamForm"));
  SetBorderStyle(bsDialog);

  pnlPreview = new QFrame(pnlBkClient);
  pnlPreview->setObjectName(QStringLiteral("pnlPreview"));
  pnlPreview->setFixedHeight(kBannerPreviewHeight);
  pnlPreview->setAutoFillBackground(true);
  QPalette black = pnlPreview->palette();
  black.setColor(QPalette::Window, Qt::black);
  pnlPreview->setPalette(black);
  skinseam::Attach(pnlPreview, QStringLiteral("VideoPreviewPanel"));
  pbPreview = new TVideoBannerPreview(m_banner, m_caption, pnlPreview);
  pbPreview->setObjectName(QStringLiteral("pbPreview"));
  // Resizes of the panel reach eventFilter, which calls LayoutPreview. That method uses pbPreview,
  // so the preview is created before the filter is installed.
  pnlPreview->installEventFilter(this);

  auto* tabRow = new QHBoxLayout;
  tabRow->setSpacing(2);
  btnBanner = new QToolButton(pnlBkClient);
  btnBanner->setObjectName(QStringLiteral("btnBanner"));
  btnSubtitle = new QToolButton(pnlBkClient);
  btnSubtitle->setObjectName(QStringLiteral("btnSubtitle"));
  for (QToolButton* button : {btnBanner, btnSubtitle}) {
    button->setCheckable(true);
    // The two buttons share a parent, so checking one unchecks the other. The toggled handlers
    // below ignore the button that goes off.
    button->setAutoExclusive(true);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setMinimumWidth(80);
    skinseam::Attach(button, QStringLiteral("VideoParamTabButton"));
    tabRow->addWidget(button);
  }
  tabRow->addStretch(1);
  // Checked before the toggled signal is connected, because ShowPage would otherwise run while
  // pgSettings and the restore button do not exist yet.
  btnBanner->setChecked(true);
  connect(btnBanner, &QToolButton::toggled, this, [this](bool on) {
    if (on) ShowPage(kBannerType);
  });
  connect(btnSubtitle, &QToolButton::toggled, this, [this](bool on) {
    if (on) ShowPage(kCaptionType);
  });

  pgSettings = new QStackedWidget(pnlBkClient);
  pgSettings->setObjectName(QStringLiteral("pgSettings"));
  tsBanner = new QWidget(pgSettings);
  tsBanner->setObjectName(QStringLiteral("tsBanner"));
  tsSubtitle = new QWidget(pgSettings);
  tsSubtitle->setObjectName(QStringLiteral("tsSubtitle"));
  pgSettings->addWidget(tsBanner);
  pgSettings->addWidget(tsSubtitle);

  // The banner tab.
  cbBannerEnabled = new QCheckBox(tsBanner);
  cbBannerEnabled->setObjectName(QStringLiteral("cbBannerEnabled"));
  lblBannerText = BannerLabel(tsBanner, "lblBannerText");
  memBannerText = new QPlainTextEdit(tsBanner);
  memBannerText->setObjectName(QStringLiteral("memBannerText"));
  btnBannerFont = new QPushButton(tsBanner);
  btnBannerFont->setObjectName(QStringLiteral("btnBannerFont"));
  lblBannerAlign = BannerLabel(tsBanner, "lblBannerAlign");
  cbxBannerAlign = new QComboBox(tsBanner);
  cbxBannerAlign->setObjectName(QStringLiteral("cbxBannerAlign"));
  lblBannerBgColor = BannerLabel(tsBanner, "lblBannerBgColor");
  btnBannerBgColor = new QPushButton(tsBanner);
  btnBannerBgColor->setObjectName(QStringLiteral("btnBannerBgColor"));
  cbBannerBgTransparent = new QCheckBox(tsBanner);
  cbBannerBgTransparent->setObjectName(QStringLiteral("cbBannerBgTransparent"));
  lblBannerPercentY = BannerLabel(tsBanner, "lblBannerPercentY");
  edtBannerPercentY = BannerPercentEdit(tsBanner, "edtBannerPercentY");
  lblBannerPercentYRange = BannerLabel(tsBanner, "lblBannerPercentYRange");
  lblBannerPercentH = BannerLabel(tsBanner, "lblBannerPercentH");
  edtBannerPercentH = BannerPercentEdit(tsBanner, "edtBannerPercentH");
  lblBannerPercentHRange = BannerLabel(tsBanner, "lblBannerPercentHRange");

  // The caption tab.
  cbSubtitleEnabled = new QCheckBox(tsSubtitle);
  cbSubtitleEnabled->setObjectName(QStringLiteral("cbSubtitleEnabled"));
  lblSubtitleText = BannerLabel(tsSubtitle, "lblSubtitleText");
  memSubtitleText = new QPlainTextEdit(tsSubtitle);
  memSubtitleText->setObjectName(QStringLiteral("memSubtitleText"));
  btnSubtitleFont = new QPushButton(tsSubtitle);
  btnSubtitleFont->setObjectName(QStringLiteral("btnSubtitleFont"));
  lblSubtitleDirection = BannerLabel(tsSubtitle, "lblSubtitleDirection");
  cbxSubtitleDirection = new QComboBox(tsSubtitle);
  cbxSubtitleDirection->setObjectName(QStringLiteral("cbxSubtitleDirection"));
  lblSubtitleSpeed = BannerLabel(tsSubtitle, "lblSubtitleSpeed");
  cbxSubtitleSpeed = new QComboBox(tsSubtitle);
  cbxSubtitleSpeed->setObjectName(QStringLiteral("cbxSubtitleSpeed"));
  lblSubtitleBgColor = BannerLabel(tsSubtitle, "lblSubtitleBgColor");
  btnSubtitleBgColor = new QPushButton(tsSubtitle);
  btnSubtitleBgColor->setObjectName(QStringLiteral("btnSubtitleBgColor"));
  cbSubtitleBgTransparent = new QCheckBox(tsSubtitle);
  cbSubtitleBgTransparent->setObjectName(QStringLiteral("cbSubtitleBgTransparent"));
  lblSubtitlePercentY = BannerLabel(tsSubtitle, "lblSubtitlePercentY");
  edtSubtitlePercentY = BannerPercentEdit(tsSubtitle, "edtSubtitlePercentY");
  lblSubtitlePercentYRange = BannerLabel(tsSubtitle, "lblSubtitlePercentYRange");
  lblSubtitlePercentH = BannerLabel(tsSubtitle, "lblSubtitlePercentH");
  edtSubtitlePercentH = BannerPercentEdit(tsSubtitle, "edtSubtitlePercentH");
  lblSubtitlePercentHRange = BannerLabel(tsSubtitle, "lblSubtitlePercentHRange");

  // The buddies make the &Y and &H mnemonics set in Translate move the focus to the matching edit.
  lblBannerText->setBuddy(memBannerText);
  lblBannerAlign->setBuddy(cbxBannerAlign);
  lblBannerBgColor->setBuddy(btnBannerBgColor);
  lblBannerPercentY->setBuddy(edtBannerPercentY);
  lblBannerPercentH->setBuddy(edtBannerPercentH);
  lblSubtitleText->setBuddy(memSubtitleText);
  lblSubtitleDirection->setBuddy(cbxSubtitleDirection);
  lblSubtitleSpeed->setBuddy(cbxSubtitleSpeed);
  lblSubtitleBgColor->setBuddy(btnSubtitleBgColor);
  lblSubtitlePercentY->setBuddy(edtSubtitlePercentY);
  lblSubtitlePercentH->setBuddy(edtSubtitlePercentH);

  // Grid of a tab: the show box; the text with the font button beside it;
  // the choice lists; the background; position and height.
  const auto layoutTab = [](QWidget* page, QCheckBox* enabled, QLabel* textLabel, QPlainTextEdit* text,
                            QPushButton* font, std::initializer_list<std::pair<QLabel*, QComboBox*>> lists,
                            QLabel* bgLabel, QPushButton* bg, QCheckBox* transparent, QLabel* yLabel,
                            QSpinBox* y, QLabel* yRange, QLabel* hLabel, QSpinBox* h, QLabel* hRange) {
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(4, 6, 4, 2);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(5);
    // The counter advances with the last widget of a row. With one list the rows are: show box 0,
    // label 1, text and font 2, list 3, background 4, position 5, height 6. The caption's second
    // list moves the last three down by one.
    int row = 0;
    grid->addWidget(enabled, row++, 0, 1, 4);
    grid->addWidget(textLabel, row++, 0, 1, 4);
    text->setFixedHeight(54);
    // The Tab key leaves the editor instead of inserting a tab, which keeps the tab order chain
    // below usable from the keyboard.
    text->setTabChangesFocus(true);
    grid->addWidget(text, row, 0, 1, 3);
    grid->addWidget(font, row++, 3, Qt::AlignTop);
    for (const auto& [label, list] : lists) {
      grid->addWidget(label, row, 0);
      grid->addWidget(list, row++, 1);
    }
    grid->addWidget(bgLabel, row, 0);
    bg->setFixedWidth(60);
    grid->addWidget(bg, row, 1, Qt::AlignLeft);
    grid->addWidget(transparent, row++, 2, 1, 2);
    grid->addWidget(yLabel, row, 0);
    grid->addWidget(y, row, 1);
    grid->addWidget(yRange, row++, 2);
    grid->addWidget(hLabel, row, 0);
    grid->addWidget(h, row, 1);
    grid->addWidget(hRange, row++, 2);
    grid->setColumnStretch(2, 1);
    // After the last increment this is the empty row below the controls; it takes the spare height
    // so that the rows above stay together.
    grid->setRowStretch(row, 1);
  };
  layoutTab(tsBanner, cbBannerEnabled, lblBannerText, memBannerText, btnBannerFont,
            {{lblBannerAlign, cbxBannerAlign}}, lblBannerBgColor, btnBannerBgColor, cbBannerBgTransparent,
            lblBannerPercentY, edtBannerPercentY, lblBannerPercentYRange, lblBannerPercentH,
            edtBannerPercentH, lblBannerPercentHRange);
  layoutTab(tsSubtitle, cbSubtitleEnabled, lblSubtitleText, memSubtitleText, btnSubtitleFont,
            {{lblSubtitleDirection, cbxSubtitleDirection}, {lblSubtitleSpeed, cbxSubtitleSpeed}},
            lblSubtitleBgColor, btnSubtitleBgColor, cbSubtitleBgTransparent, lblSubtitlePercentY,
            edtSubtitlePercentY, lblSubtitlePercentYRange, lblSubtitlePercentH, edtSubtitlePercentH,
            lblSubtitlePercentHRange);

  auto* client = new QVBoxLayout(pnlBkClient);
  client->setContentsMargins(8, 8, 8, 4);
  client->setSpacing(6);
  client->addWidget(pnlPreview);
  client->addLayout(tabRow);
  client->addWidget(pgSettings, 1);

  btnResoterDefault = new QPushButton(pnlBkButtons);
  btnResoterDefault->setObjectName(QStringLiteral("btnResoterDefault"));
  btnResoterDefault->setGeometry(kRightMargin, kButtonTop, 100, kButtonHeight);
  connect(btnResoterDefault, &QPushButton::clicked, this, [this] { RestoreDefaults(); });

  // Connects the handlers that both tabs share. The list handlers follow separately because the
  // tabs have different lists.
  for (int type : {kBannerType, kCaptionType}) BuildTab(type);
  // The activated signal comes from a user's choice and not from setCurrentIndex, so ReloadTab can
  // select an entry without running these handlers. The index is clamped before the cast so that
  // the enumeration gets a value from 0 to 2.
  connect(cbxBannerAlign, &QComboBox::activated, this, [this](int index) {
    m_banner.Align = static_cast<TVideoTextAlign>(std::clamp(index, 0, 2));
    pbPreview->update();
  });
  connect(cbxSubtitleDirection, &QComboBox::activated, this, [this](int index) {
    m_caption.Direction = static_cast<TVideoTextDirection>(std::clamp(index, 0, 1));
    // ScrollTick does nothing while Roll is false, so choosing a direction also turns the movement
    // on.
    m_caption.Roll = true;
    if (m_caption.Direction == vtdVert) {
      const int lines = memSubtitleText->document()->blockCount();
      // Keeps the current line if it still exists. With three lines, an index of 5 becomes 2.
      pbPreview->SetLineIndex(std::clamp(pbPreview->LineIndex(), 0, std::max(0, lines - 1)));
    }
    pbPreview->update();
  });
  connect(cbxSubtitleSpeed, &QComboBox::activated, this, [this](int index) {
    m_caption.Speed = static_cast<TVideoTextSpeed>(std::clamp(index, 0, 2));
    pbPreview->update();
  });

  // Each pair continues from the widget that ended the previous one, so the chain has to stay in
  // this order. It runs through the banner page, then the caption page, then the dialog's own
  // buttons; widgets on the hidden page are skipped.
  setTabOrder(btnBanner, btnSubtitle);
  setTabOrder(btnSubtitle, cbBannerEnabled);
  setTabOrder(cbBannerEnabled, memBannerText);
  setTabOrder(memBannerText, btnBannerFont);
  setTabOrder(btnBannerFont, cbxBannerAlign);
  setTabOrder(cbxBannerAlign, btnBannerBgColor);
  setTabOrder(btnBannerBgColor, cbBannerBgTransparent);
  setTabOrder(cbBannerBgTransparent, edtBannerPercentY);
  setTabOrder(edtBannerPercentY, edtBannerPercentH);
  setTabOrder(edtBannerPercentH, cbSubtitleEnabled);
  setTabOrder(cbSubtitleEnabled, memSubtitleText);
  setTabOrder(memSubtitleText, btnSubtitleFont);
  setTabOrder(btnSubtitleFont, cbxSubtitleDirection);
  setTabOrder(cbxSubtitleDirection, cbxSubtitleSpeed);
  setTabOrder(cbxSubtitleSpeed, btnSubtitleBgColor);
  setTabOrder(btnSubtitleBgColor, cbSubtitleBgTransparent);
  setTabOrder(cbSubtitleBgTransparent, edtSubtitlePercentY);
  setTabOrder(edtSubtitlePercentY, edtSubtitlePercentH);
  setTabOrder(edtSubtitlePercentH, btnResoterDefault);
  setTabOrder(btnResoterDefault, btnOk);

  // Until the module reports a text, its tab stays disabled.
  for (int type : {kBannerType, kCaptionType}) {
    // The box is disabled before the call below, because UpdateEnabling reads its state to decide
    // about the rest of the page.
    Tab(type).Enabled->setEnabled(false);
    UpdateEnabling(type);
  }

  resize(kBannerFormWidth, kBannerPreviewHeight + 330 + kBarHeight);
  ShowPage(kBannerType);

  WindowCtx().Bus().AddListener<TVideoTextSettingsReportMsg>(
      this, [this](TVideoTextSettingsReportMsg& msg) { OnTextSettingsReport(msg); });
  tmSubtitleScroll = new TGuiTimer(this);
  tmSubtitleScroll->SetInterval(kScrollIntervalMs);
  connect(tmSubtitleScroll, &TGuiTimer::Timeout, this, [this] { ScrollTick(); });
  // ScrollTick measures elapsed time from this tick, so it is set before the timer starts.
  m_startTick = NowMs();
  tmSubtitleScroll->Start();
}

TVideoBannerParamForm::~TVideoBannerParamForm() = default;

void TVideoBannerParamForm::Translate() {
  setWindowTitle(QStringLiteral("横幅和字幕"));
  btnBanner->setText(QStringLiteral("横幅"));
  btnSubtitle->setText(QStringLiteral("字幕"));
  btnResoterDefault->setText(QStringLiteral("恢复默认值"));
  pbPreview->setAccessibleName(QStringLiteral("预览"));
  for (QCheckBox* box : {cbBannerEnabled, cbSubtitleEnabled}) box->setText(QStringLiteral("显示到视频"));
  lblBannerText->setText(QStringLiteral("横幅内容:"));
  lblSubtitleText->setText(QStringLiteral("字幕内容:"));
  memBannerText->setAccessibleName(QStringLiteral("横幅内容"));
  memSubtitleText->setAccessibleName(QStringLiteral("字幕内容"));
  for (QPushButton* button : {btnBannerFont, btnSubtitleFont}) button->setText(QStringLiteral("字体..."));
  lblBannerAlign->setText(QStringLiteral("文字对齐:"));
  lblSubtitleDirection->setText(QStringLiteral("滚动方向:"));
  lblSubtitleSpeed->setText(QStringLiteral("滚动速度:"));
  for (QLabel* label : {lblBannerBgColor, lblSubtitleBgColor}) label->setText(QStringLiteral("背景颜色:"));
  btnBannerBgColor->setAccessibleName(QStringLiteral("背景颜色"));
  btnSubtitleBgColor->setAccessibleName(QStringLiteral("背景颜色"));
  for (QCheckBox* box : {cbBannerBgTransparent, cbSubtitleBgTransparent})
    box->setText(QStringLiteral("背景透明"));
  for (QLabel* label : {lblBannerPercentY, lblSubtitlePercentY}) label->setText(QStringLiteral("位置(&Y):"));
  for (QLabel* label : {lblBannerPercentH, lblSubtitlePercentH}) label->setText(QStringLiteral("高度(&H):"));
  for (QLabel* label :
       {lblBannerPercentYRange, lblBannerPercentHRange, lblSubtitlePercentYRange, lblSubtitlePercentHRange})
    label->setText(QStringLiteral("(0-100)"));
  TBaseDialogForm::Translate();
  // The lists refill from their enumerations, keeping the selection.
  Translator().TranslateComboBox(cbxBannerAlign, QuarvEnumInfo(TVideoTextAlign{}));
  Translator().TranslateComboBox(cbxSubtitleDirection, QuarvEnumInfo(TVideoTextDirection{}));
  Translator().TranslateComboBox(cbxSubtitleSpeed, QuarvEnumInfo(TVideoTextSpeed{}));
  // Measured after the text is set: a longer translation widens the button, but it is never
  // narrower than 100.
  btnResoterDefault->resize(std::max(100, btnResoterDefault->sizeHint().width()), kButtonHeight);
  // The texts of the language in force fit before the dialog shows (its size is fixed then).
  if (!isVisible()) resize(size().expandedTo(sizeHint()));
}

// ---- rules ----

QString TVideoBannerParamForm::UnescapeText(const QString& text) {
  // Turns the three escaped control characters back into carriage return, line feed and tab, in
  // either letter case. For example, "a&#x0a;b" becomes two lines; other escapes are left as they
  // are.
  QString plain = text;
  plain.replace(QStringLiteral("&#x0D;"), QStringLiteral("\r"), Qt::CaseInsensitive);
  plain.replace(QStringLiteral("&#x0A;"), QStringLiteral("\n"), Qt::CaseInsensitive);
  plain.replace(QStringLiteral("&#x09;"), QStringLiteral("\t"), Qt::CaseInsensitive);
  return plain;
}

// Keeps the rule that the position is never less than the height. From position 9 and height 9, a
// height of 20 raises the position to 20; going back to a height of 5 leaves the position at 20.
TVideoBannerParamForm::TPercents TVideoBannerParamForm::WithHeight(TPercents current, double height) {
  current.H = std::clamp(height, 0.0, 100.0);
  if (current.Y < current.H) current.Y = current.H;
  current.Y = std::clamp(current.Y, 0.0, 100.0);
  return current;
}

// The same rule seen from the position: with a height of 12, a requested position of 5 becomes 12.
// The height itself does not change.
TVideoBannerParamForm::TPercents TVideoBannerParamForm::WithPosition(TPercents current, double position) {
  current.Y = std::clamp(std::max(position, current.H), 0.0, 100.0);
  return current;
}

// Resets the look only: Text and Enabled are not touched, so a restored tab keeps its content and
// its show state. The defaults already obey the rule that the position is at least the height: 100
// and 12 for the banner, 9 and 9 for the caption.
void TVideoBannerParamForm::ApplyDefaults(TVideoTextParam& param, int textType) {
  const bool banner = textType == kBannerType;
  QFont font(QStringLiteral("Arial"));
  // The size is set in pixels, the same unit ChooseFont stores.
  font.setPixelSize(banner ? 16 : 12);
  font.setBold(false);
  font.setItalic(false);
  font.setUnderline(false);
  font.setStrikeOut(false);
  param.Font.Font = font;
  param.Font.Color = banner ? kBannerYellow : clWhite;
  param.BgColor = banner ? kBannerRed : kCaptionBlue;
  param.BgClear = false;
  param.PercentY = banner ? 100 : 9;
  param.PercentH = banner ? 12 : 9;
  if (banner) {
    param.Align = vtaCenter;
  } else {
    param.Direction = vtdHorz;
    param.Speed = vtdNormal;
  }
}

// ---- opening ----

TVideoBannerParamForm* TVideoBannerParamForm::FindOpen(const QString& deviceId) {
  // A dialog counts as open while it is in its modal loop, so one that has finished but is not yet
  // deleted is not matched. The casts depend on FindForm passing forms of this class to the
  // predicate.
  return static_cast<TVideoBannerParamForm*>(
      TQuarvVclfn::FindForm(staticMetaObject, [&deviceId](const QWidget* form) {
        const auto* dialog = static_cast<const TVideoBannerParamForm*>(form);
        return dialog->InModalLoop() && dialog->m_deviceId == deviceId;
      }));
}

void TVideoBannerParamForm::Setup(const QString& deviceId, int videoHeight, int videoWidth, bool flag) {
  // Stored before the requests go out, because OnTextSettingsReport drops reports whose device
  // differs from m_deviceId.
  m_deviceId = deviceId;
  // The parameters arrive as height, then width, while QSize takes the width first.
  m_videoSize = QSize(videoWidth, videoHeight);
  m_flag = flag;
  // The video size determines the preview's rectangle and scale, so the layout is redone now that
  // it is known.
  LayoutPreview();
  TVideoCmdSender& video = WindowCtx().CmdSenders().Video();
  video.GetTextSettings(deviceId, kBannerType);
  video.GetTextSettings(deviceId, kCaptionType);
}

void TVideoBannerParamForm::Execute(QWidget* owner, const QString& deviceId, const QString& caption,
                                    int videoHeight, int videoWidth, bool flag) {
  // One dialog per device: a second request brings the running one to the front and leaves its
  // edits alone.
  if (TVideoBannerParamForm* open = FindOpen(deviceId)) {
    TPalvoFormfn::ShowAndActivate(open);
    return;
  }
  // Without a real video size there is no shape or scale for the preview, so no dialog is created.
  if (videoWidth <= 0 || videoHeight <= 0) return;
  // ShowModal runs a nested event loop in which the form can be destroyed, for example together
  // with its owner. QPointer then turns null, and the method returns without sending or deleting
  // anything.
  QPointer<TVideoBannerParamForm> form = CreateForm<TVideoBannerParamForm>(owner);
  form->Setup(deviceId, videoHeight, videoWidth, flag);
  form->setWindowTitle(caption);
  const int result = form->ShowModal();
  if (!form) return;
  if (result == mrOk) form->SendSettings();
  delete form.data();
}

void TVideoBannerParamForm::SendSettings() {
  TVideoCmdSender& video = WindowCtx().CmdSenders().Video();
  // Each text gets exactly one command. A ticked box sends the full parameters with the text; an
  // unticked one sends just the disable command, so edits made before unticking are not passed on.
  for (int type : {kBannerType, kCaptionType}) {
    const TTab tab = Tab(type);
    if (tab.Enabled->isChecked())
      video.EnableText(m_deviceId, type, *tab.Param, tab.Param->Text);
    else
      video.DisableText(m_deviceId, type);
  }
}

// ---- the tabs ----

TVideoBannerParamForm::TTab TVideoBannerParamForm::Tab(int textType) {
  // A type other than kBannerType yields the caption, so types from outside must be checked first,
  // as OnTextSettingsReport does. The result is a copy, but its members are pointers, so writing
  // through Param changes m_banner or m_caption.
  if (textType == kBannerType) {
    return {&m_banner,         cbBannerEnabled,   memBannerText,
            btnBannerFont,     btnBannerBgColor,  cbBannerBgTransparent,
            edtBannerPercentY, edtBannerPercentH, tsBanner};
  }
  return {&m_caption,          cbSubtitleEnabled,   memSubtitleText,
          btnSubtitleFont,     btnSubtitleBgColor,  cbSubtitleBgTransparent,
          edtSubtitlePercentY, edtSubtitlePercentH, tsSubtitle};
}

void TVideoBannerParamForm::BuildTab(int textType) {
  const TTab tab = Tab(textType);
  // The clicked signal is not emitted by setChecked, so ReloadTab can set the boxes without coming
  // back here. The text and percent signals also fire on changes made by code and need the guards
  // used there.
  connect(tab.Enabled, &QCheckBox::clicked, this, [this, textType](bool on) {
    Tab(textType).Param->Enabled = on;
    UpdateEnabling(textType);
    pbPreview->update();
  });
  connect(tab.Text, &QPlainTextEdit::textChanged, this, [this, textType] {
    // While ReloadTab fills the editor, the stored text is the source. Reading it back would
    // replace its line breaks with the editor's own form.
    if (m_loading) return;
    const TTab t = Tab(textType);
    t.Param->Text = t.Text->toPlainText();
    pbPreview->update();
  });
  connect(tab.Font, &QPushButton::clicked, this, [this, textType] { ChooseFont(textType); });
  connect(tab.BgColor, &QPushButton::clicked, this, [this, textType] { ChooseColour(textType); });
  connect(tab.BgTransparent, &QCheckBox::clicked, this, [this, textType](bool on) {
    Tab(textType).Param->BgClear = on;
    pbPreview->update();
  });
  // The handlers keep the two edits consistent with each other: a height above the position raises
  // the position, and a position below the height is moved back up.
  connect(tab.PercentH, &QSpinBox::valueChanged, this,
          [this, textType](int value) { PercentHChanged(textType, value); });
  connect(tab.PercentY, &QSpinBox::valueChanged, this,
          [this, textType](int value) { PercentYChanged(textType, value); });
}

void TVideoBannerParamForm::OnTextSettingsReport(TVideoTextSettingsReportMsg& msg) {
  if (msg.DeviceID != m_deviceId) return;
  // Tab would treat an unknown type as the caption, so such a report has to stop here.
  if (msg.TextType != kBannerType && msg.TextType != kCaptionType) return;
  // Parsed into a local object, so a failure halfway leaves the tab's parameters intact.
  TFadexVideoTextParam payload;
  try {
    payload.LoadFromXmlUtf8(msg.Data());
  } catch (const std::exception& error) {
    // A report that cannot be read changes nothing: the tab stays as it was.
    qCWarning(lcBanner) << "text settings of" << m_deviceId << "type" << msg.TextType
                        << "not readable:" << error.what();
    return;
  }
  TVideoTextParam& param = *Tab(msg.TextType).Param;
  // The percentages are checked for being finite before they are clamped, because NaN would pass
  // through the clamp and has no meaningful rounding in ReloadTab.
  param.AssignFromFadexVideoTextParam(payload);
  // Percentages outside 0..100 (or no number) from the module are brought into range.
  for (double* percent : {&param.PercentY, &param.PercentH})
    *percent = std::isfinite(*percent) ? std::clamp(*percent, 0.0, 100.0) : 0.0;
  // The show state and the text are taken from the message's own fields, after the payload has
  // been assigned.
  param.Enabled = msg.Enabled != 0;
  param.Text = UnescapeText(msg.Text);
  // An enabled show box marks the text as reported. It is set before ReloadTab, whose call to
  // UpdateEnabling would otherwise keep the page disabled.
  Tab(msg.TextType).Enabled->setEnabled(true);
  ReloadTab(msg.TextType);
}

// Copies the parameters into the controls without letting the controls write back. Boxes and lists
// report just user actions, m_loading silences the editor's handler, and the spin boxes are
// blocked.
void TVideoBannerParamForm::ReloadTab(int textType) {
  const TTab tab = Tab(textType);
  TVideoTextParam& param = *tab.Param;
  m_loading = true;
  tab.Enabled->setChecked(param.Enabled);
  tab.Text->setPlainText(param.Text);
  if (textType == kBannerType) {
    cbxBannerAlign->setCurrentIndex(param.Align);
  } else {
    cbxSubtitleDirection->setCurrentIndex(param.Direction);
    cbxSubtitleSpeed->setCurrentIndex(param.Speed);
    param.Roll = true;
  }
  tab.BgTransparent->setChecked(param.BgClear);
  // Without the blockers the position would be tested against the old height. If the edits still
  // show height 50 and the new values are position 30 and height 10, PercentYChanged would store
  // 50 as the position.
  const QSignalBlocker blockY(tab.PercentY);
  const QSignalBlocker blockH(tab.PercentH);
  // The edits show whole numbers while the parameter keeps its fraction: 12.4 is displayed as 12
  // and stays 12.4 until the user changes it.
  tab.PercentY->setValue(static_cast<int>(std::lround(param.PercentY)));
  tab.PercentH->setValue(static_cast<int>(std::lround(param.PercentH)));
  m_loading = false;
  for (int type : {kBannerType, kCaptionType}) UpdateEnabling(type);
  pbPreview->update();
}

// Enables a page's controls when its text was reported and its show box is ticked. The box itself
// is left out of the loop; otherwise unticking it would disable it and it could not be ticked
// again.
void TVideoBannerParamForm::UpdateEnabling(int textType) {
  const TTab tab = Tab(textType);
  const bool on = tab.Enabled->isEnabled() && tab.Enabled->isChecked();
  for (QWidget* control : tab.Page->findChildren<QWidget*>()) {
    if (control != tab.Enabled) control->setEnabled(on);
  }
  // Comes after the loop because the swatch depends on whether the button is enabled.
  PaintColourButton(textType);
  UpdateRestoreButton();
}

void TVideoBannerParamForm::UpdateRestoreButton() {
  // Defaults apply to the visible tab once its text was reported.
  const int visible = pgSettings->currentWidget() == tsBanner ? kBannerType : kCaptionType;
  // Looks at whether the show box is enabled, not whether it is ticked, so the defaults can also
  // be restored for a text that is not shown.
  btnResoterDefault->setEnabled(Tab(visible).Enabled->isEnabled());
}

void TVideoBannerParamForm::PaintColourButton(int textType) {
  const TTab tab = Tab(textType);
  // A swatch of the colour while the button is enabled; the skin paints the button itself.
  if (!tab.BgColor->isEnabled()) {
    tab.BgColor->setIcon(QIcon());
    return;
  }
  QPixmap swatch(36, 12);
  // The parameter keeps red in the low byte while QColor expects it above green and blue, so the
  // banner's 0x0000FF needs converting to come out red rather than blue.
  swatch.fill(QColor::fromRgba(TQuarvGpfn::ColorToARGB(tab.Param->BgColor)));
  tab.BgColor->setIcon(QIcon(swatch));
  tab.BgColor->setIconSize(swatch.size());
}

void TVideoBannerParamForm::ShowPage(int textType) {
  pgSettings->setCurrentWidget(Tab(textType).Page);
  QToolButton* button = textType == kBannerType ? btnBanner : btnSubtitle;
  // Checking the button emits toggled, which calls this method once more. The button is checked by
  // then, so the nested call goes no further.
  if (!button->isChecked()) button->setChecked(true);
  // The restore button follows the visible tab, so it is updated after the page has changed.
  UpdateRestoreButton();
}

void TVideoBannerParamForm::ChooseFont(int textType) {
  TVideoTextParam& param = *Tab(textType).Param;
  // The dialog shows the text's size as its point size.
  QFont font = param.Font.Font;
  // Works on a copy, so cancelling the font dialog leaves the parameter unchanged.
  font.setPointSize(TVideoBannerPreview::FontSize(param.Font.Font));
  if (!TQuarvVclfn::SelectFont(this, font)) return;
  const int size = TVideoBannerPreview::FontSize(font);
  // Puts the chosen number back as a pixel size: picking 20 in the dialog stores 20 pixels. The
  // lower bound of 1 is needed because QFont does not accept a pixel size of zero or less.
  font.setPixelSize(std::max(1, size));
  param.Font.Font = font;
  pbPreview->update();
}

void TVideoBannerParamForm::ChooseColour(int textType) {
  TVideoTextParam& param = *Tab(textType).Param;
  // The colour is converted for the dialog and back again afterwards, so BgColor stays in the byte
  // order described at the constants. Cancelling returns before anything is stored.
  QColor colour = QColor::fromRgba(TQuarvGpfn::ColorToARGB(param.BgColor));
  if (!TQuarvVclfn::SelectColor(this, colour, m_customColours)) return;
  param.BgColor = TQuarvGpfn::ARGBToColor(colour.rgba());
  PaintColourButton(textType);
  pbPreview->update();
}

// Stores the height and leaves the position to its own handler. With both at 9, a height of 10 is
// stored here; the position edit shows 9, which is less, so it is set to 10, and PercentYChanged
// stores that. Lowering the height does not move the position.
void TVideoBannerParamForm::PercentHChanged(int textType, int value) {
  const TTab tab = Tab(textType);
  const TPercents now = WithHeight({tab.Param->PercentY, tab.Param->PercentH}, value);
  tab.Param->PercentH = now.H;
  // Raising the position edit runs its own rule.
  if (tab.PercentY->value() < now.H) tab.PercentY->setValue(static_cast<int>(std::lround(now.H)));
  pbPreview->update();
}

// Takes the height from its edit, which already holds the new value when PercentHChanged raises
// the position. With a height of 12, entering 5 stores 12 and puts 12 back into the edit.
void TVideoBannerParamForm::PercentYChanged(int textType, int value) {
  const TTab tab = Tab(textType);
  const TPercents now =
      WithPosition({tab.Param->PercentY, static_cast<double>(tab.PercentH->value())}, value);
  tab.Param->PercentY = now.Y;
  if (tab.PercentY->value() != static_cast<int>(std::lround(now.Y))) {
    // The corrected value is already stored, so the edit is changed silently instead of running
    // this handler again.
    const QSignalBlocker block(tab.PercentY);
    tab.PercentY->setValue(static_cast<int>(std::lround(now.Y)));
  }
  pbPreview->update();
}

void TVideoBannerParamForm::RestoreDefaults() {
  const int type = pgSettings->currentWidget() == tsBanner ? kBannerType : kCaptionType;
  // Changes the visible tab's parameters first; ReloadTab then shows them in the controls and the
  // preview. Nothing reaches the device until the dialog is confirmed.
  ApplyDefaults(*Tab(type).Param, type);
  ReloadTab(type);
}

// ---- the preview ----

bool TVideoBannerParamForm::eventFilter(QObject* watched, QEvent* event) {
  // The event still goes to the base class, so the panel handles its resize as usual.
  if (pnlPreview != nullptr && watched == pnlPreview && event->type() == QEvent::Resize) LayoutPreview();
  return TBaseDialogForm::eventFilter(watched, event);
}

void TVideoBannerParamForm::LayoutPreview() {
  const QRect box = TVideoBannerPreview::PreviewRect(pnlPreview->size(), m_videoSize);
  pbPreview->setGeometry(box);
  // A horizontal caption enters from the right edge; the timer moves it from there.
  pbPreview->SetScrollOffset(box.width());
  // Ratio of preview to video width: a box 320 wide for a video 1280 wide gives 0.25. The panel
  // can be resized before Setup supplies a size, hence the fallback of 1.0 instead of dividing by
  // zero.
  pbPreview->SetScale(m_videoSize.width() > 0 ? static_cast<double>(box.width()) / m_videoSize.width() : 1.0);
  pbPreview->update();
}

// A manual clock, when one is installed, replaces the window's tick count. The start tick and the
// elapsed time must both come from here, or their difference would mix two time bases.
int64_t TVideoBannerParamForm::NowMs() const {
  if (TManualGuiClock* clock = GuiServices().ManualClock) return clock->NowMs();
  return WindowCtx().TickMs();
}

void TVideoBannerParamForm::ScrollTick() {
  // A hidden, empty or still caption has nothing to move. The vertical branch also relies on the
  // text not being empty.
  if (!m_caption.Enabled || m_caption.Text.isEmpty() || !m_caption.Roll) return;
  const int64_t now = NowMs();
  const int64_t elapsed = now - m_startTick;
  if (m_caption.Direction == vtdHorz) {
    // The offset is computed from the elapsed time rather than stepped per tick, so a late timer
    // event does not slow the caption down.
    const int offset = TVideoBannerPreview::HorizontalOffset(pbPreview->width(), elapsed, m_caption.Speed);
    // Measured with the caption's own font, as the module draws it.
    const int textWidth =
        QFontMetrics(m_caption.Font.Font).horizontalAdvance(TVideoBannerPreview::CaptionLine(m_caption.Text));
    pbPreview->SetScrollOffset(offset);
    // The text has left on the left side once the offset is below its negative width: a text 150
    // wide restarts after passing -150. The next tick then begins a new run.
    if (offset < -textWidth) m_startTick = now;
  } else if (elapsed > TVideoBannerPreview::kVertPeriodMs[m_caption.Speed]) {
    // Once the period for the chosen speed has passed, the next line is shown and a new period
    // starts. Three lines run 0, 1, 2, 0; an index left too high by a shortened text also returns
    // to 0.
    m_startTick = now;
    const int lines = static_cast<int>(TVideoBannerPreview::CaptionLines(m_caption.Text).size());
    const int next = pbPreview->LineIndex() + 1;
    pbPreview->SetLineIndex(next >= lines ? 0 : next);
  }
  pbPreview->update();
}

}  // namespace quarv
