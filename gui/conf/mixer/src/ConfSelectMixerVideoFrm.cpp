/*
 * Runs a modal choice of mixer template, picture size and frame rate. The table holds no items: a
 * delegate paints each cell through DrawCell, and the selection and hover live in the form's own
 * row and column fields, which map to a template index as row times four plus column. Mouse and
 * key events reach those fields through the event filter, and each selection change refreshes the
 * OK button. Execute reads the choice after the modal loop ends and before it deletes the form.
 * Two bus messages can end the dialog early, so the form listens from the end of its constructor
 * until its destructor.
 */
#include "quarv/ConfSelectMixerVideoFrm.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <array>

#include "quarv/MixerVideoTemplateList.h"
#include "quarv/PalvoConsts.h"
#include "quarv/QuarvTranslator.h"
#include "quarv/SimpleTextReminderFrm.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// The picture sizes in the order of the size list.
constexpr std::array<QSize, 5> kMixerSizes{QSize(320, 240), QSize(704, 576), QSize(1024, 768),
                                           QSize(1280, 720), QSize(1920, 1080)};
// The closing message's parameters of a withdrawn right.
constexpr int kRightWithdrawnCloseParam = 100;
// The selection's and the hover's inset in a grid cell, and the preview's.
constexpr int kMixerMarkInset = 4;
constexpr int kMixerPreviewInset = 12;

// Paints the grid's cells through the dialog.
class TMixerCellDelegate : public QStyledItemDelegate {
 public:
  // The form is the delegate's parent and so deletes it; the table does not take ownership of a
  // delegate set on it.
  TMixerCellDelegate(TConfSelectMixerVideoForm* form) : QStyledItemDelegate(form), m_form(form) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // DrawCell changes the pen and brush, and the view goes on using the same painter for the next
    // cells, so its state is put back after each one.
    painter->save();
    m_form->DrawCell(*painter, option.rect, index.row(), index.column());
    painter->restore();
  }

 private:
  TConfSelectMixerVideoForm* m_form;
};

}  // namespace

TConfSelectMixerVideoForm::TConfSelectMixerVideoForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("ConfSelectMixerVideoForm"));
  SetBorderStyle(bsDialog);
  SetButtons(kButtonsOkCancel);
  resize(505, 379 + kBarHeight);
  grdMixers = new QTableWidget(pnlBkClient);
  grdMixers->setObjectName(QStringLiteral("grdMixers"));
  grdMixers->setColumnCount(kColumns);
  // The row count is rounded up so that a partly filled last row still shows: 9 templates give (9
  // + 3) / 4 = 3 rows, the last with three empty cells, and an empty list gives 3 / 4 = 0 rows.
  const int templates = MixerVideoTemplates().GetCount();
  grdMixers->setRowCount((templates + kColumns - 1) / kColumns);
  grdMixers->horizontalHeader()->hide();
  grdMixers->verticalHeader()->hide();
  // A style's own minimum section size could keep columns wider than FitColumns asks for, so the
  // limit is lowered to one pixel.
  grdMixers->horizontalHeader()->setMinimumSectionSize(1);
  grdMixers->horizontalHeader()->setDefaultSectionSize(kDefaultColWidth);
  grdMixers->verticalHeader()->setMinimumSectionSize(1);
  grdMixers->verticalHeader()->setDefaultSectionSize(kRowHeight);
  grdMixers->setShowGrid(false);
  // The table's own selection is switched off because the form tracks and paints the selection
  // itself.
  grdMixers->setSelectionMode(QAbstractItemView::NoSelection);
  grdMixers->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdMixers->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grdMixers->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  grdMixers->setFocusPolicy(Qt::StrongFocus);
  // The previews are drawn black on white in every skin.
  grdMixers->setStyleSheet(QStringLiteral("QTableWidget#grdMixers { background-color: white; }"));
  grdMixers->setItemDelegate(new TMixerCellDelegate(this));
  // Without tracking, move events arrive only while a button is held down, and the hover mark
  // would not follow the mouse.
  grdMixers->viewport()->setMouseTracking(true);
  // Two filters are needed: mouse, leave and resize events go to the viewport, key presses to the
  // table itself.
  grdMixers->viewport()->installEventFilter(this);
  grdMixers->installEventFilter(this);

  pnlOptions = new TMvsPanel(pnlBkClient);
  pnlOptions->setObjectName(QStringLiteral("pnlOptions"));
  lblSizeFormat = new QLabel(pnlOptions);
  lblSizeFormat->setObjectName(QStringLiteral("lblSizeFormat"));
  cbxSizeFormat = new QComboBox(pnlOptions);
  cbxSizeFormat->setObjectName(QStringLiteral("cbxSizeFormat"));
  // The items must stay in the order of kMixerSizes, since Translate and Result use the item index
  // to look up the size.
  for (const QSize& size : kMixerSizes)
    cbxSizeFormat->addItem(QStringLiteral("%1 X %2").arg(size.width()).arg(size.height()));
  cbxSizeFormat->setCurrentIndex(0);
  lblSizeFormat->setBuddy(cbxSizeFormat);
  lblFrameRate = new QLabel(pnlOptions);
  lblFrameRate->setObjectName(QStringLiteral("lblFrameRate"));
  cbxFrameRate = new QComboBox(pnlOptions);
  cbxFrameRate->setObjectName(QStringLiteral("cbxFrameRate"));
  // Gives the eleven items 15 to 25; Result parses the item's text, not its index.
  for (int rate = kMinFrameRate; rate <= kMaxFrameRate; ++rate) cbxFrameRate->addItem(QString::number(rate));
  cbxFrameRate->setCurrentIndex(0);
  lblFrameRate->setBuddy(cbxFrameRate);
  auto* options = new QHBoxLayout(pnlOptions);
  options->setContentsMargins(kClientBorder, 6, kClientBorder, 6);
  options->addWidget(lblSizeFormat);
  options->addWidget(cbxSizeFormat);
  options->addSpacing(24);
  options->addWidget(lblFrameRate);
  options->addWidget(cbxFrameRate);
  options->addStretch(1);
  auto* column = new QVBoxLayout(pnlBkClient);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(grdMixers, 1);
  column->addWidget(pnlOptions);
  setTabOrder(grdMixers, cbxSizeFormat);
  setTabOrder(cbxSizeFormat, cbxFrameRate);
  setTabOrder(cbxFrameRate, btnOk);
  setTabOrder(btnOk, btnCancel);
  // Has to follow the creation of the grid's rows and fields; with no templates at all it leaves
  // OK disabled from the start.
  UpdateOk();

  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TUIConfMainFormDestroyedMsg>(this, &TConfSelectMixerVideoForm::OnConfMainFormDestroyed);
  bus.AddListener<TUIIMUserBaseInfoChangedMsg>(this, &TConfSelectMixerVideoForm::OnUserBaseInfoChanged);
}

// Takes both listeners off the bus, which would otherwise still refer to a destroyed form.
TConfSelectMixerVideoForm::~TConfSelectMixerVideoForm() { WindowCtx().Bus().RemoveListener(this); }

// Works on copies of the caller's values, so a cancelled dialog changes nothing, and a value that
// Result leaves alone comes back as it was passed in. Without an owner no dialog is shown and the
// answer is false.
bool TConfSelectMixerVideoForm::Execute(QWidget* owner, int& layout, int& width, int& height,
                                        int& frameRate) {
  if (owner == nullptr) return false;
  auto* form = CreateForm<TConfSelectMixerVideoForm>(owner);
  int chosenLayout = layout;
  int chosenWidth = width;
  int chosenHeight = height;
  int chosenRate = frameRate;
  // Result is asked only after OK, and while the form still exists, because it reads the form's
  // selection and combo boxes.
  const bool ok =
      form->ShowModal() == mrOk && form->Result(chosenLayout, chosenWidth, chosenHeight, chosenRate);
  delete form;
  if (!ok) return false;
  layout = chosenLayout;
  width = chosenWidth;
  height = chosenHeight;
  frameRate = chosenRate;
  return true;
}

void TConfSelectMixerVideoForm::Translate() {
  setWindowTitle(QStringLiteral("创建混合视频"));
  lblSizeFormat->setText(QStringLiteral("混合视频大小："));
  lblFrameRate->setText(QStringLiteral("帧率："));
  grdMixers->setAccessibleName(QStringLiteral("混合视频布局"));
  TBaseDialogForm::Translate();
  // The size items by their enumeration's names, keeping the chosen item;
  // a language without them keeps the sizes as numbers.
  const TEnumInfo& sizes = QuarvEnumInfo(TMixerVideoSizeFormat{});
  // Only the item texts change. The current index stays, and Result takes the size from that
  // index, so a translated text cannot alter the chosen size.
  for (int i = 0; i < cbxSizeFormat->count() && i < sizes.Count(); ++i) {
    const QSize size = kMixerSizes[static_cast<size_t>(i)];
    QString text = QStringLiteral("%1 X %2").arg(size.width()).arg(size.height());
    Translator().TranslateText(sizes.Name(i), text, QStringLiteral("Common"));
    cbxSizeFormat->setItemText(i, text);
  }
}

bool TConfSelectMixerVideoForm::Result(int& layout, int& width, int& height, int& frameRate) const {
  if (!IsTemplateCell(m_selRow, m_selCol)) return false;
  // The grid is filled row by row: row 1, column 2 is template 1 * 4 + 2 = 6, counted from 0.
  layout = MixerVideoTemplates().GetItem(m_selRow * kColumns + m_selCol)->MixerLayout;
  // Without a current item the index is -1, and width and height keep the caller's values.
  if (const int size = cbxSizeFormat->currentIndex();
      size >= 0 && size < static_cast<int>(kMixerSizes.size())) {
    width = kMixerSizes[static_cast<size_t>(size)].width();
    height = kMixerSizes[static_cast<size_t>(size)].height();
  }
  bool number = false;
  const int rate = cbxFrameRate->currentText().trimmed().toInt(&number);
  frameRate = number ? rate : kDefaultFrameRate;
  return true;
}

bool TConfSelectMixerVideoForm::CanApply() { return IsTemplateCell(m_selRow, m_selCol); }

// The column limit matters as much as the index limit: row 0, column 4 would otherwise pass as
// index 4, which belongs to row 1, column 0.
bool TConfSelectMixerVideoForm::IsTemplateCell(int row, int col) const {
  if (row < 0 || col < 0 || col >= kColumns) return false;
  const int index = row * kColumns + col;
  return index < MixerVideoTemplates().GetCount();
}

void TConfSelectMixerVideoForm::DrawCell(QPainter& painter, const QRect& rect, int row, int col) const {
  painter.setPen(Qt::white);
  painter.setBrush(Qt::white);
  // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so the cell is
  // reduced by one to be covered exactly: 119 x 89 paints 120 x 90.
  painter.drawRect(rect.adjusted(0, 0, -1, -1));
  QColor ink = Qt::black;
  // The extra 1 makes up for the pen again, leaving 4 free pixels on every side.
  const QRect mark =
      rect.adjusted(kMixerMarkInset, kMixerMarkInset, -kMixerMarkInset - 1, -kMixerMarkInset - 1);
  // The selection wins over the hover when both are on one cell. Its fill is the highlight colour,
  // so the preview's ink turns white there.
  if (row == m_selRow && col == m_selCol) {
    painter.setPen(QPen(Qt::blue, 1));
    painter.setBrush(palette().color(QPalette::Highlight));
    painter.drawRect(mark);
    ink = Qt::white;
  } else if (row == m_hotRow && col == m_hotCol) {
    painter.setPen(QPen(Qt::gray, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(mark);
  }
  if (!IsTemplateCell(row, col)) return;
  // Draw uses the painter as it finds it. The brush must be empty, or the cell outlines would be
  // filled over the highlight.
  painter.setPen(QPen(ink, 1, Qt::SolidLine));
  painter.setBrush(Qt::NoBrush);
  MixerVideoTemplates()
      .GetItem(row * kColumns + col)
      ->Draw(painter,
             rect.adjusted(kMixerPreviewInset, kMixerPreviewInset, -kMixerPreviewInset, -kMixerPreviewInset));
}

// A position without a template, an empty last-row cell included, counts as no hover and is stored
// as -1, -1. The early return spares a repaint for every mouse move within one cell.
void TConfSelectMixerVideoForm::SetHot(int row, int col) {
  if (!IsTemplateCell(row, col)) row = col = -1;
  if (row == m_hotRow && col == m_hotCol) return;
  m_hotRow = row;
  m_hotCol = col;
  grdMixers->viewport()->update();
}

// Steps stop at the grid's edges and do not wrap. With 6 templates, Down from row 0, column 3 aims
// at index 7, which has no template, so the selection stays. The inner max keeps the upper bound
// at 0 for a grid without rows, since clamp needs its bounds in order.
void TConfSelectMixerVideoForm::MoveSelection(int rows, int cols) {
  const int row = std::clamp(m_selRow + rows, 0, std::max(0, grdMixers->rowCount() - 1));
  const int col = std::clamp(m_selCol + cols, 0, kColumns - 1);
  if (IsTemplateCell(row, col)) {
    m_selRow = row;
    m_selCol = col;
    grdMixers->scrollTo(grdMixers->model()->index(row, col));
  }
  grdMixers->viewport()->update();
  UpdateOk();
}

void TConfSelectMixerVideoForm::UpdateOk() { btnOk->setEnabled(IsTemplateCell(m_selRow, m_selCol)); }

// Answering true ends an event here, so the table never handles it; everything else goes on to the
// base's filter.
bool TConfSelectMixerVideoForm::eventFilter(QObject* watched, QEvent* event) {
  // The base's own controls report from its constructor, before the grid exists.
  if (grdMixers == nullptr) return TBaseDialogForm::eventFilter(watched, event);
  if (watched == grdMixers->viewport()) {
    switch (event->type()) {
      case QEvent::Resize:
        // The viewport also shrinks when the vertical scroll bar appears, so the columns are
        // fitted again then too.
        FitColumns();
        break;
      case QEvent::MouseMove: {
        const QModelIndex at = grdMixers->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        SetHot(at.isValid() ? at.row() : -1, at.isValid() ? at.column() : -1);
        break;
      }
      case QEvent::Leave:
        SetHot(-1, -1);
        break;
      case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex at = grdMixers->indexAt(mouse->position().toPoint());
        // The hover update doubles as the hit test: after it, m_hotRow is -1 unless a template
        // lies under the mouse, and such a press leaves the selection alone.
        SetHot(at.isValid() ? at.row() : -1, at.isValid() ? at.column() : -1);
        if (mouse->button() == Qt::LeftButton && m_hotRow >= 0) {
          m_selRow = m_hotRow;
          m_selCol = m_hotCol;
          grdMixers->viewport()->update();
          UpdateOk();
        }
        grdMixers->setFocus();
        return true;
      }
      // Qt sends an ordinary press before the double click, so a template under the mouse is
      // already selected by now.
      case QEvent::MouseButtonDblClick:
        if (btnOk->isEnabled()) btnOk->click();
        return true;
      default:
        break;
    }
  } else if (watched == grdMixers && event->type() == QEvent::KeyPress) {
    // Consuming the arrows keeps the table from moving its own current cell. The combo boxes are
    // not filtered here and keep their arrow keys.
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Up:
        MoveSelection(-1, 0);
        return true;
      case Qt::Key_Down:
        MoveSelection(1, 0);
        return true;
      case Qt::Key_Left:
        MoveSelection(0, -1);
        return true;
      case Qt::Key_Right:
        MoveSelection(0, 1);
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (btnOk->isEnabled()) btnOk->click();
        return true;
      default:
        break;
    }
  }
  return TBaseDialogForm::eventFilter(watched, event);
}

void TConfSelectMixerVideoForm::FitColumns() {
  // Whole pixels only: a viewport of 503 gives columns of 125 and leaves 3 pixels free at the
  // right.
  const int width = grdMixers->viewport()->width() / kColumns;
  for (int col = 0; col < kColumns; ++col) grdMixers->setColumnWidth(col, width);
}

void TConfSelectMixerVideoForm::DoShow() {
  TBaseDialogForm::DoShow();
  // Gives the grid the keyboard, so the arrow keys work without a click first.
  grdMixers->setFocus();
}

void TConfSelectMixerVideoForm::OnConfMainFormDestroyed(TUIConfMainFormDestroyedMsg&) { btnCancelClick(); }

void TConfSelectMixerVideoForm::OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg) {
  WindowContext& app = WindowCtx();
  const TUser* me = app.Me();
  // Goes on only if the change is about me, touches permissions and has left me without the mixer
  // right. The null test must come first, as the later ones use me.
  if (me == nullptr || msg.UserID != me->GetUserID() || !msg.InfoTypes.Contains(ubiPermission) ||
      me->PermissionInfo().CanVideoMixer)
    return;
  TSimpleTextReminderForm::ShowText(ImStr().CanVideoMixerDisabledByAdmin);
  app.SendOwnerComponentDestroying(this);
  PostWindowMessage(this, kWmClose, kRightWithdrawnCloseParam, kRightWithdrawnCloseParam);
}

}  // namespace quarv
