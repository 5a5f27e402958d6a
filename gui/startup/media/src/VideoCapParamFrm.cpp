/*
 * Modal dialog that edits the picture size, frame rate and bit rate of one camera, through three
 * quality presets or three custom lists. m_values is the working state: SetValues loads it,
 * ControlsChanged reads it back from the kind of control in use, and ShowValues writes it to both
 * kinds at once, while m_showing holds off the signals this causes. Execute fills the dialog from
 * a device, runs it and, on OK, sends the values as a local or a remote command. If a dialog for
 * that device is already running, Execute brings it to the front instead.
 */
#include "quarv/VideoCapParamFrm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "quarv/CmdSenders.h"
#include "quarv/FadexDevice.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/VideoCmdSender.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// The dialog's width; its height follows its panels.
constexpr int kCapFormWidth = 380;

}  // namespace

QUARV_REGISTER_FORM_CLASS(TVideoCapParamForm,
                          [](QWidget* owner) { return CreateForm<TVideoCapParamForm>(owner); });

TVideoCapParamForm::TVideoCapParamForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("VideoCapParamForm"));
  SetBorderStyle(bsDialog);

  pnlCheckBox = new QWidget(pnlBkClient);
  pnlCheckBox->setObjectName(QStringLiteral("pnlCheckBox"));
  cbCustom = new QCheckBox(pnlCheckBox);
  cbCustom->setObjectName(QStringLiteral("cbCustom"));
  auto* checkRow = new QHBoxLayout(pnlCheckBox);
  checkRow->setContentsMargins(0, 0, 0, 4);
  checkRow->addWidget(cbCustom);
  checkRow->addStretch(1);

  pnlGeneral = new QWidget(pnlBkClient);
  pnlGeneral->setObjectName(QStringLiteral("pnlGeneral"));
  rbHighQuality = new QRadioButton(pnlGeneral);
  rbHighQuality->setObjectName(QStringLiteral("rbHighQuality"));
  rbMidQuality = new QRadioButton(pnlGeneral);
  rbMidQuality->setObjectName(QStringLiteral("rbMidQuality"));
  rbLowQuality = new QRadioButton(pnlGeneral);
  rbLowQuality->setObjectName(QStringLiteral("rbLowQuality"));
  lblComment = new QLabel(pnlGeneral);
  lblComment->setObjectName(QStringLiteral("lblComment"));
  lblComment->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* radios = new QVBoxLayout;
  radios->addWidget(rbHighQuality);
  radios->addWidget(rbMidQuality);
  radios->addWidget(rbLowQuality);
  radios->addStretch(1);
  auto* general = new QHBoxLayout(pnlGeneral);
  general->setContentsMargins(8, 4, 0, 0);
  general->setSpacing(24);
  general->addLayout(radios);
  general->addWidget(lblComment, 1);

  pnlCustom = new QWidget(pnlBkClient);
  pnlCustom->setObjectName(QStringLiteral("pnlCustom"));
  lblVideoSize = new QLabel(pnlCustom);
  lblVideoSize->setObjectName(QStringLiteral("lblVideoSize"));
  cbxVideoSize = new QComboBox(pnlCustom);
  cbxVideoSize->setObjectName(QStringLiteral("cbxVideoSize"));
  cbxVideoSize->addItems(VideoSizeTexts());
  lblFrameRate = new QLabel(pnlCustom);
  lblFrameRate->setObjectName(QStringLiteral("lblFrameRate"));
  cbxFrameRate = new QComboBox(pnlCustom);
  cbxFrameRate->setObjectName(QStringLiteral("cbxFrameRate"));
  cbxFrameRate->addItems(FrameRateTexts());
  lblFrameRateUnit = new QLabel(pnlCustom);
  lblFrameRateUnit->setObjectName(QStringLiteral("lblFrameRateUnit"));
  lblBitRate = new QLabel(pnlCustom);
  lblBitRate->setObjectName(QStringLiteral("lblBitRate"));
  cbxBitRate = new QComboBox(pnlCustom);
  cbxBitRate->setObjectName(QStringLiteral("cbxBitRate"));
  cbxBitRate->addItems(BitRateTexts());
  lblVideoSize->setBuddy(cbxVideoSize);
  lblFrameRate->setBuddy(cbxFrameRate);
  lblBitRate->setBuddy(cbxBitRate);
  auto* custom = new QGridLayout(pnlCustom);
  custom->setContentsMargins(8, 4, 0, 0);
  custom->setHorizontalSpacing(8);
  custom->addWidget(lblVideoSize, 0, 0);
  custom->addWidget(cbxVideoSize, 0, 1);
  custom->addWidget(lblFrameRate, 1, 0);
  custom->addWidget(cbxFrameRate, 1, 1);
  custom->addWidget(lblFrameRateUnit, 1, 2);
  custom->addWidget(lblBitRate, 2, 0);
  custom->addWidget(cbxBitRate, 2, 1);
  custom->setColumnStretch(1, 1);
  custom->setColumnStretch(2, 1);
  custom->setRowStretch(3, 1);

  // The two panels share one place; exactly one shows.
  m_panels = new QStackedLayout;
  m_panels->addWidget(pnlGeneral);
  m_panels->addWidget(pnlCustom);
  auto* client = new QVBoxLayout(pnlBkClient);
  client->setContentsMargins(8, 6, 8, 4);
  client->addWidget(pnlCheckBox);
  client->addLayout(m_panels, 1);

  // clicked, unlike toggled, stays silent when SetValues sets the box from code; SetValues picks
  // the panel itself.
  connect(cbCustom, &QCheckBox::clicked, this, [this] { cbCustomClick(); });
  for (QRadioButton* radio : {rbHighQuality, rbMidQuality, rbLowQuality})
    connect(radio, &QRadioButton::toggled, this, [this](bool on) {
      // Moving from one radio button to another toggles both. Reacting only to the one switched on
      // gives one update per change.
      if (on) ControlsChanged();
    });
  for (QComboBox* list : {cbxVideoSize, cbxFrameRate, cbxBitRate})
    connect(list, &QComboBox::currentIndexChanged, this, [this] { ControlsChanged(); });

  setTabOrder(cbCustom, rbHighQuality);
  setTabOrder(rbHighQuality, cbxVideoSize);
  setTabOrder(cbxVideoSize, cbxFrameRate);
  setTabOrder(cbxFrameRate, cbxBitRate);
  setTabOrder(cbxBitRate, btnOk);

  // The client height fits the check-box panel, the taller of the two
  // panels and the button bar.
  const int panels = std::max(pnlGeneral->sizeHint().height(), pnlCustom->sizeHint().height());
  resize(kCapFormWidth, pnlCheckBox->sizeHint().height() + panels + 2 * kClientBorder + 10 + kBarHeight);
  m_panels->setCurrentWidget(pnlGeneral);
}

TVideoCapParamForm::~TVideoCapParamForm() = default;

void TVideoCapParamForm::Translate() {
  setWindowTitle(QStringLiteral("视频参数"));
  cbCustom->setText(QStringLiteral("自定义"));
  rbHighQuality->setText(QStringLiteral("高质量"));
  rbMidQuality->setText(QStringLiteral("中等质量"));
  rbLowQuality->setText(QStringLiteral("低质量"));
  lblVideoSize->setText(QStringLiteral("视频大小:"));
  lblFrameRate->setText(QStringLiteral("帧率:"));
  lblFrameRateUnit->setText(QStringLiteral("帧/秒"));
  lblBitRate->setText(QStringLiteral("带宽:"));
  cbxVideoSize->setAccessibleName(QStringLiteral("视频大小"));
  cbxFrameRate->setAccessibleName(QStringLiteral("帧率"));
  cbxBitRate->setAccessibleName(QStringLiteral("带宽"));
  TBaseDialogForm::Translate();
  // The comment follows the language in force.
  if (m_values.Width != 0 || m_values.FrameRate != 0) ShowValues();
  FitToContents();
}

// Grows the dialog where its contents need more room and never shrinks it, since expandedTo takes
// the larger of each dimension.
void TVideoCapParamForm::FitToContents() {
  // The size is fixed once the dialog shows.
  if (!isVisible()) resize(size().expandedTo(sizeHint()));
}

// ---- the lists ----

const QStringList& TVideoCapParamForm::VideoSizeTexts() {
  // ShowValues searches this same list, so a position in it is also the combo box index. An entry
  // must read exactly as width, "x" and height without blanks, or the search misses it.
  static const QStringList texts = {
      QStringLiteral("160x120"),  QStringLiteral("176x144"),  QStringLiteral("320x240"),
      QStringLiteral("352x288"),  QStringLiteral("640x480"),  QStringLiteral("720x576"),
      QStringLiteral("1024x768"), QStringLiteral("1280x720"), QStringLiteral("1920x1080")};
  return texts;
}

const QStringList& TVideoCapParamForm::FrameRateTexts() {
  static const QStringList texts = [] {
    QStringList list;
    // A rate outside 1 to 30 has no entry, and ShowValues then leaves the list without a
    // selection.
    for (int rate = 1; rate <= 30; ++rate) list << QString::number(rate);
    return list;
  }();
  return texts;
}

const QStringList& TVideoCapParamForm::BitRateTexts() {
  static const QStringList texts = {
      QStringLiteral("1 Kbps"),   QStringLiteral("10 Kbps"),  QStringLiteral("20 Kbps"),
      QStringLiteral("50 Kbps"),  QStringLiteral("100 Kbps"), QStringLiteral("150 Kbps"),
      QStringLiteral("200 Kbps"), QStringLiteral("256 Kbps"), QStringLiteral("512 Kbps"),
      QStringLiteral("1 Mbps"),   QStringLiteral("2 Mbps"),   QStringLiteral("3 Mbps"),
      QStringLiteral("4 Mbps")};
  return texts;
}

// Returns false, with both outputs untouched, only when there is no "x". A part that is not a
// number becomes 0 and the result is still true.
bool TVideoCapParamForm::ParseVideoSize(const QString& text, int& width, int& height) {
  const qsizetype x = text.indexOf(QLatin1Char('x'));
  if (x < 0) return false;
  width = text.left(x).trimmed().toInt();
  height = text.mid(x + 1).trimmed().toInt();
  return true;
}

// Gives the rate in Kbps: "512 Kbps" yields 512, and "2 Mbps" yields 2 * 1024 = 2048. Text that
// does not start with a number yields 0.
int TVideoCapParamForm::ParseBitRate(const QString& text) {
  const qsizetype blank = text.indexOf(QLatin1Char(' '));
  const int number = (blank < 0 ? text : text.left(blank)).toInt();
  return text.contains(QLatin1Char('M')) ? number * 1024 : number;
}

// The fields are width, height, frame rate and bit rate in Kbps. Each preset value also occurs in
// the custom lists, so ShowValues can select it there; a changed preset should keep to that. qLow
// leaves the switch and shares the final return, which also serves as the fallback.
TVideoCapValues TVideoCapParamForm::PresetValues(TQuality quality) {
  switch (quality) {
    case qHigh:
      return {1280, 720, 25, 2048};
    case qMedium:
      return {640, 480, 15, 512};
    case qLow:
      break;
  }
  return {320, 240, 5, 256};
}

// Returns the quality whose preset equals the values, or -1 if none does, which SetValues takes as
// custom.
int TVideoCapParamForm::PresetOf(const TVideoCapValues& values) {
  for (TQuality quality : {qHigh, qMedium, qLow}) {
    if (PresetValues(quality) == values) return quality;
  }
  return -1;
}

// Looks at the width alone, so it finds a nearest quality even for values that match no preset:
// 352 and 720 are medium, 1024 is high.
TVideoCapParamForm::TQuality TVideoCapParamForm::QualityForWidth(int width) {
  if (width <= 320) return qLow;
  if (width > 720) return qHigh;
  return qMedium;
}

// ---- values and controls ----

void TVideoCapParamForm::SetValues(const TVideoCapValues& values) {
  m_values = values;
  ShowValues();
  // The radio buttons cannot tell this, because ShowValues ticks one of them for custom values
  // too. 640x480 at 10 frames ticks medium, yet matches no preset and opens the custom panel.
  const bool custom = PresetOf(values) < 0;
  cbCustom->setChecked(custom);
  m_panels->setCurrentWidget(custom ? pnlCustom : pnlGeneral);
  FitToContents();
}

// Swaps the visible panel only. m_values stays as it is until a radio button or list changes, and
// ShowValues has already filled both panels from it.
void TVideoCapParamForm::cbCustomClick() {
  m_panels->setCurrentWidget(cbCustom->isChecked() ? pnlCustom : pnlGeneral);
}

void TVideoCapParamForm::ControlsChanged() {
  // ShowValues changes the lists one after another. Without this guard the first change would come
  // back here and overwrite m_values with a mix of new and old selections.
  if (m_showing) return;
  ReadControls();
  ShowValues();
}

void TVideoCapParamForm::ReadControls() {
  if (cbCustom->isChecked()) {
    // Selecting the first entry below emits currentIndexChanged, which would otherwise re-enter
    // this method through ControlsChanged.
    m_showing = true;
    for (QComboBox* list : {cbxVideoSize, cbxFrameRate, cbxBitRate}) {
      // A list is without a selection when ShowValues found no entry for the value, such as a
      // width of 800. The first entry then stands in, since an empty text would parse as 0.
      if (list->currentIndex() < 0) list->setCurrentIndex(0);
    }
    m_showing = false;
    ParseVideoSize(cbxVideoSize->currentText(), m_values.Width, m_values.Height);
    m_values.FrameRate = cbxFrameRate->currentText().toInt();
    m_values.BitRate = ParseBitRate(cbxBitRate->currentText());
    return;
  }
  if (rbHighQuality->isChecked())
    m_values = PresetValues(qHigh);
  else if (rbMidQuality->isChecked())
    m_values = PresetValues(qMedium);
  else
    m_values = PresetValues(qLow);
}

void TVideoCapParamForm::ShowValues() {
  // Must be reset on every way out, as it is at the end; while it stays set, ControlsChanged
  // ignores the user's input.
  m_showing = true;
  // indexOf gives -1 for a size that is not listed, and that clears the selection.
  cbxVideoSize->setCurrentIndex(
      VideoSizeTexts().indexOf(QStringLiteral("%1x%2").arg(m_values.Width).arg(m_values.Height)));
  cbxFrameRate->setCurrentIndex(FrameRateTexts().indexOf(QString::number(m_values.FrameRate)));
  int bitRate = -1;
  for (int i = 0; i < BitRateTexts().size(); ++i) {
    // Rates are compared as numbers because the entries carry units: 1024 finds "1 Mbps".
    if (ParseBitRate(BitRateTexts().at(i)) == m_values.BitRate) {
      bitRate = i;
      break;
    }
  }
  cbxBitRate->setCurrentIndex(bitRate);
  const TQuality quality = QualityForWidth(m_values.Width);
  // quality is the index into this array, so the buttons have to stand in the order of the
  // TQuality values.
  QRadioButton* const radios[] = {rbHighQuality, rbMidQuality, rbLowQuality};
  radios[quality]->setChecked(true);
  for (int i = 0; i < 3; ++i) formfn::SetBold(radios[i], i == quality);
  QString format = ResVideoCapParamsFmt.Text();
  format.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // Takes the rate as the list words it, so this has to follow the selection of cbxBitRate above.
  // For an unlisted rate that text is empty.
  lblComment->setText(
      WideFormat(format, m_values.Width, m_values.Height, m_values.FrameRate, cbxBitRate->currentText()));
  m_showing = false;
}

// ---- opening ----

TVideoCapParamForm* TVideoCapParamForm::FindOpen(const QString& deviceId) {
  return static_cast<TVideoCapParamForm*>(
      TQuarvVclfn::FindForm(staticMetaObject, [&deviceId](const QWidget* form) {
        const auto* dialog = static_cast<const TVideoCapParamForm*>(form);
        // Only a dialog still in its modal loop counts, and the device id has to match, so
        // different cameras can each have a dialog open.
        return dialog->InModalLoop() && dialog->m_deviceId == deviceId;
      }));
}

void TVideoCapParamForm::Execute(QWidget* owner, const TFadexVideoDevice& device, const QString& caption,
                                 bool local, int64_t userId) {
  if (TVideoCapParamForm* open = FindOpen(device.id)) {
    TPalvoFormfn::ShowAndActivate(open);
    return;
  }
  // The form can be destroyed while its modal loop runs, for example together with its owner. The
  // QPointer then becomes null, and the check after ShowModal returns before anything touches the
  // form.
  QPointer<TVideoCapParamForm> form = CreateForm<TVideoCapParamForm>(owner);
  // Set before the loop starts, because FindOpen compares it when Execute is called again for the
  // same device meanwhile.
  form->m_deviceId = device.id;
  form->m_userId = userId;
  form->m_local = local;
  form->setWindowTitle(caption);
  form->SetValues({device.w, device.h, device.fps, device.bps});
  const int result = form->ShowModal();
  if (!form) return;
  if (result == mrOk) {
    const TVideoCapValues v = form->m_values;
    TVideoCmdSender& video = WindowCtx().CmdSenders().Video();
    if (form->m_local)
      video.SetLocalCapParam(form->m_deviceId, v.Width, v.Height, v.FrameRate, v.BitRate);
    else
      video.SetRemoteCapParam(form->m_deviceId, v.Width, v.Height, v.FrameRate, v.BitRate);
  }
  delete form.data();
}

void TVideoCapParamForm::CloseOpen() { CloseFormOfClass<TVideoCapParamForm>(); }

}  // namespace quarv
