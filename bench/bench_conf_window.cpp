// The conference window: from the enter result of a conference of 1,000
// members to the window shown and laid out, and one switch through the six
// main layouts, each layout applied and laid out before the next. The peer
// of the switch is the same panel tree of plain widgets re-laid out by
// Qt's own box layouts (the floor): the window's own widgets, copied once as
// Qt's plain classes with the same buttons, icons, texts and pictures at
// the same sizes; the goal is at most 1.5 times its time (a ratio of at
// least 0.67). A second row, for information only, sets the window against
// its panels alone as empty widgets. Both sides of both rows check each
// layout's arrangement; PALVO_BENCH_SHOTS=<folder> saves the window and its
// copy in every layout, to look at. No other program opens such a window: the
// opening and one switch are absolute figures against their goals (shown
// within 300 ms, a switch within one 16 ms frame). The title bar's
// RefreshState, which runs five times a second, is an absolute figure too
// (goal 1 ms in the conference of 1,000 members). Offscreen; --tiny uses
// 10 members.

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QWidget>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "PairedBench.h"
#include "quarv/AllDataList.h"
#include "quarv/Conf.h"
#include "quarv/ConfMainFrm.h"
#include "quarv/ConfObject.h"
#include "quarv/ConfTitleBarFram.h"
#include "quarv/GuiServices.h"
#include "quarv/PalvoApp.h"
#include "quarv/QuarvPaths.h"
#include "quarv/User.h"

namespace {

using palvo::bench::Goal;
using palvo::bench::Options;
using palvo::bench::Seconds;

constexpr int64_t kConfId = 990001;
constexpr int kSwitchesPerRun = 20;
constexpr int kRefreshesPerRun = 200;
const quarv::TConfMainLayoutEnum kLayouts[] = {quarv::cmleStandard,  quarv::cmleStandardFullScreen,
                                               quarv::cmleVideoTile, quarv::cmleVideoTileFullScreen,
                                               quarv::cmleDataOp,    quarv::cmleDataOpFullScreen};

// The program's stop is not the benchmark's.
class TNoStop : public quarv::IConfProgramStop {
 public:
  void Stop() override {}
};

QString ConfXml() {
  return QStringLiteral("<conf id='%1' subject='Benchmark' chairuserid='1' createuserid='1' layout='0'/>")
      .arg(kConfId);
}

void LayOut(QWidget* window) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QCoreApplication::processEvents();
  window->repaint();
}

// The members the conference object holds once the member list arrived.
void AddMembers(quarv::TPalvoApp& app, int count) {
  for (int i = 0; i < count; ++i) {
    auto user = std::make_unique<quarv::TUser>();
    user->SetUserID(100000 + i);
    user->BaseInfo().Nickname = QStringLiteral("Member %1").arg(i);
    user->BaseInfo().AccountType = 1;
    std::unique_ptr<quarv::TQuarvBase> base = std::move(user);
    quarv::TUser* registered = app.AllUsers().GetItem(app.AllUsers().Insert(base));
    app.Conf().Members().Add(registered);
    app.Conf().EnteredMembers().Add(registered);
  }
}

// Milliseconds from the enter result to the window shown and laid out.
double OpenWindow(quarv::TPalvoApp& app, int members, std::unique_ptr<quarv::TConfMainForm>& form) {
  form.reset();
  double ms = 0;
  ms =
      1000 * Seconds([&] {
        form.reset(quarv::CreateForm<quarv::TConfMainForm>(nullptr, 1700000000, ConfXml(), kConfId, nullptr));
        AddMembers(app, members);
        form->show();
        LayOut(form.get());
      });
  return ms;
}

void ApplyFormLayout(quarv::TPalvoApp& app, quarv::TConfMainForm* form, std::size_t layout) {
  app.Conf().CurrentConf()->Layout().MainLayout = kLayouts[layout];
  app.Conf().LayoutChanged(false);
  LayOut(form);
}

// The window's own panel tree as plain Qt widgets: every widget of the
// form gets a counterpart of Qt's own classes, built once by walking the
// form. Tool buttons and labels keep their texts, icons, fonts and sizes;
// a widget that paints by itself (a skin background, the welcome picture,
// the member list) becomes a label showing what it painted at that size,
// with its children over it; a plain background becomes a filled widget.
// Box layouts are copied item by item; the contents of any other layout keep
// the form's geometry. Each of the six layouts is recorded from the form
// (parents, places in the box layouts, stretches, size limits, visibility,
// pictures), and a switch applies the recorded state with Qt's own calls:
// the form's work is arranging, and the peer repeats the arrangement's
// outcome without the form's code, skins or painting.
template <typename Base>
class THinted : public Base {
 public:
  using Base::Base;
  QSize sizeHint() const override { return m_hint; }
  QSize minimumSizeHint() const override { return m_minHint; }
  QSize m_hint, m_minHint;
};

struct TMirrorState {
  QWidget* parent = nullptr;  // of the form
  QBoxLayout* box = nullptr;  // of the form; null outside any box layout
  int index = -1;
  int stretch = 0;
  bool hidden = true;
  bool shown = false;  // visible on the screen, its parents too
  QRect geometry;
  QSize minimum, maximum;
  QPixmap picture;   // null unless the widget is shown as a picture
  QPoint pictureAt;  // where the picture sits on its filled background
  QColor background;
};

struct TMirrored {
  QWidget* real;
  QWidget* plain;
  QLabel* picture = nullptr;         // when the counterpart shows a picture
  QBoxLayout* box = nullptr;         // the counterpart's current box layout
  std::vector<TMirrorState> states;  // one per layout
};

// The box layout below root that holds widget, with its index there.
QBoxLayout* BoxOf(QLayout* root, QWidget* widget, int& index) {
  auto* box = qobject_cast<QBoxLayout*>(root);
  if (box == nullptr) return nullptr;
  for (int i = 0; i < box->count(); ++i) {
    QLayoutItem* item = box->itemAt(i);
    if (item->widget() == widget) {
      index = i;
      return box;
    }
    if (item->layout() != nullptr)
      if (QBoxLayout* inner = BoxOf(item->layout(), widget, index)) return inner;
  }
  return nullptr;
}

// Box layouts all the way down; anything else keeps the form's geometry.
bool AllBoxes(QLayout* layout) {
  if (qobject_cast<QBoxLayout*>(layout) == nullptr) return false;
  for (int i = 0; i < layout->count(); ++i)
    if (layout->itemAt(i)->layout() != nullptr && !AllBoxes(layout->itemAt(i)->layout())) return false;
  return true;
}

// What the widget paints itself, without its children.
QImage OwnPainting(QWidget* widget) {
  QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  if (!image.isNull()) widget->render(&image, QPoint(), QRegion(), {});
  return image;
}

bool Uniform(const QImage& image) {
  if (image.isNull()) return true;
  const QRgb first = image.pixel(0, 0);
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (line[x] != first) return false;
  }
  return true;
}

// The part of the picture that differs from its corner's opaque colour.
QRect DrawnPart(const QImage& image) {
  if (image.isNull() || qAlpha(image.pixel(0, 0)) != 255) return image.rect();
  const QRgb back = image.pixel(0, 0);
  int left = image.width(), right = -1, top = image.height(), bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (line[x] == back) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  return right < 0 ? QRect(0, 0, 1, 1) : QRect(QPoint(left, top), QPoint(right, bottom));
}

bool IsQtClass(const QWidget* widget, const char* name) {
  return std::strcmp(widget->metaObject()->className(), name) == 0;
}

class TMirrorTree {
 public:
  QWidget* window = nullptr;

  explicit TMirrorTree(QWidget* form) : m_form(form) {
    m_window = std::make_unique<THinted<QWidget>>();
    window = m_window.get();
    m_plainOf[form] = window;
    Build(form, window);
    MirrorLayout(form, window);
  }

  // Takes the form's current arrangement as the state of one layout.
  void Record(std::size_t layout) {
    m_windowGeometry.resize(std::max(m_windowGeometry.size(), layout + 1));
    m_windowGeometry[layout] = m_form->geometry();
    for (TMirrored& m : m_widgets) {
      m.states.resize(std::max(m.states.size(), layout + 1));
      TMirrorState& state = m.states[layout];
      QWidget* real = m.real;
      state.parent = real->parentWidget();
      state.box = state.parent->layout() != nullptr && m_boxOf.count(state.parent->layout())
                      ? BoxOf(state.parent->layout(), real, state.index)
                      : nullptr;
      state.stretch = state.box != nullptr ? state.box->stretch(state.index) : 0;
      state.hidden = real->isHidden();
      state.shown = real->isVisible();
      state.geometry = real->geometry();
      state.minimum = real->minimumSize();
      state.maximum = real->maximumSize();
      if (m.picture != nullptr && real->isVisible()) {
        QImage painted = (real->children().isEmpty() ? real->grab().toImage() : OwnPainting(real))
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // A picture on a plain background: the background filled, the
        // picture drawn at its own size, as the window draws it.
        const QRect drawn = DrawnPart(painted);
        state.pictureAt = drawn.topLeft();
        state.background = drawn != painted.rect() ? QColor::fromRgba(painted.pixel(0, 0)) : QColor();
        painted = painted.copy(drawn);
        // The same picture as before keeps its pixmap, so a switch sets it only when it changed.
        for (const TMirrorState& other : m.states)
          if (!other.picture.isNull() && other.picture.toImage() == painted) state.picture = other.picture;
        if (state.picture.isNull()) state.picture = QPixmap::fromImage(painted);
      } else if (m.picture != nullptr && layout > 0) {
        state.picture = m.states[layout - 1].picture;
        state.pictureAt = m.states[layout - 1].pictureAt;
        state.background = m.states[layout - 1].background;
      }
    }
  }

  void Apply(std::size_t layout) {
    if (window->geometry() != m_windowGeometry[layout]) window->setGeometry(m_windowGeometry[layout]);
    for (TMirrored& m : m_widgets) {
      const TMirrorState& state = m.states[layout];
      QWidget* parent = m_plainOf.at(state.parent);
      QBoxLayout* box = state.box != nullptr ? m_boxOf.at(state.box) : nullptr;
      if (m.box != nullptr && (m.box != box || m.plain->parentWidget() != parent)) {
        m.box->removeWidget(m.plain);
        m.box = nullptr;
      }
      if (m.plain->parentWidget() != parent) m.plain->setParent(parent);
      if (box != nullptr && m.box == nullptr) {
        box->insertWidget(state.index, m.plain, state.stretch);
        m.box = box;
      } else if (box != nullptr && box->stretch(box->indexOf(m.plain)) != state.stretch) {
        box->setStretchFactor(m.plain, state.stretch);
      }
      if (m.plain->minimumSize() != state.minimum) m.plain->setMinimumSize(state.minimum);
      if (m.plain->maximumSize() != state.maximum) m.plain->setMaximumSize(state.maximum);
      if (m.plain->isHidden() != state.hidden) m.plain->setVisible(!state.hidden);
      if (box == nullptr && m.plain->geometry() != state.geometry) m.plain->setGeometry(state.geometry);
      if (m.picture != nullptr) ApplyPicture(*m.picture, state);
    }
  }

  // Whether every shown counterpart sits where the form's widget sat.
  bool Matches(std::size_t layout) const {
    for (const TMirrored& m : m_widgets) {
      const TMirrorState& state = m.states[layout];
      if (m.plain->isVisible() != state.shown) return false;
      if (state.shown && m.plain->geometry() != state.geometry) return false;
    }
    return window->size() == m_windowGeometry[layout].size();
  }

  // Whether the form arranged itself again as it did when recorded.
  bool FormMatches(std::size_t layout) const {
    for (const TMirrored& m : m_widgets) {
      const TMirrorState& state = m.states[layout];
      if (m.real->isVisible() != state.shown) return false;
      if (state.shown && m.real->geometry() != state.geometry) return false;
    }
    return m_form->geometry() == m_windowGeometry[layout];
  }

  std::size_t Count() const { return m_widgets.size(); }

 private:
  static void ApplyPicture(QLabel& label, const TMirrorState& state) {
    if (label.pixmap().cacheKey() != state.picture.cacheKey()) label.setPixmap(state.picture);
    const QMargins margins(state.pictureAt.x(), state.pictureAt.y(), 0, 0);
    if (label.contentsMargins() != margins) label.setContentsMargins(margins);
    if (label.autoFillBackground() != state.background.isValid())
      label.setAutoFillBackground(state.background.isValid());
    if (state.background.isValid() && label.palette().color(QPalette::Window) != state.background) {
      QPalette palette = label.palette();
      palette.setColor(QPalette::Window, state.background);
      label.setPalette(palette);
    }
  }

  // Counterparts for the children of real under plain, parents first.
  void Build(QWidget* real, QWidget* plain) {
    for (QObject* object : real->children()) {
      auto* child = qobject_cast<QWidget*>(object);
      if (child == nullptr || child->isWindow()) continue;
      TMirrored m{child, MakePlain(child, plain), nullptr, nullptr, {}};
      m.picture = qobject_cast<QLabel*>(m.plain) != nullptr && m.plain->property("palvoPicture").toBool()
                      ? static_cast<QLabel*>(m.plain)
                      : nullptr;
      m.plain->setGeometry(child->geometry());
      m.plain->setMinimumSize(child->minimumSize());
      m.plain->setMaximumSize(child->maximumSize());
      m.plain->setSizePolicy(child->sizePolicy());
      if (!child->mask().isEmpty()) m.plain->setMask(child->mask());
      m.plain->setVisible(!child->isHidden());
      m_plainOf[child] = m.plain;
      m_widgets.push_back(std::move(m));
      if (!qobject_cast<QAbstractButton*>(child)) Build(child, m_plainOf[child]);
    }
  }

  QWidget* MakePlain(QWidget* real, QWidget* parent) {
    QWidget* plain = nullptr;
    if (auto* button = qobject_cast<QAbstractButton*>(real)) {
      auto* tool = new THinted<QToolButton>(parent);
      tool->m_hint = real->sizeHint();
      tool->m_minHint = real->minimumSizeHint();
      if (IsQtClass(real, "QToolButton") || IsQtClass(real, "QPushButton")) {
        tool->setText(button->text());
        tool->setIcon(button->icon());
        tool->setIconSize(button->iconSize());
        if (auto* realTool = qobject_cast<QToolButton*>(real)) {
          tool->setToolButtonStyle(realTool->toolButtonStyle());
          tool->setAutoRaise(realTool->autoRaise());
        }
      } else {
        // A button that paints itself: its picture as the icon.
        tool->setIcon(QIcon(real->grab()));
        tool->setIconSize(real->size());
        tool->setAutoRaise(true);
      }
      tool->setCheckable(button->isCheckable());
      tool->setChecked(button->isChecked());
      plain = tool;
    } else if (IsQtClass(real, "QLabel")) {
      auto* realLabel = static_cast<QLabel*>(real);
      auto* label = new THinted<QLabel>(parent);
      label->m_hint = real->sizeHint();
      label->m_minHint = real->minimumSizeHint();
      label->setTextFormat(realLabel->textFormat());
      label->setText(realLabel->text());
      if (!realLabel->pixmap().isNull()) label->setPixmap(realLabel->pixmap());
      label->setAlignment(realLabel->alignment());
      label->setWordWrap(realLabel->wordWrap());
      label->setPalette(realLabel->palette());
      plain = label;
    } else {
      const QImage own = OwnPainting(real);
      if (Uniform(own)) {
        auto* widget = new THinted<QWidget>(parent);
        widget->m_hint = real->sizeHint();
        widget->m_minHint = real->minimumSizeHint();
        if (!own.isNull() && qAlpha(own.pixel(0, 0)) == 255) {
          QPalette palette = widget->palette();
          palette.setColor(QPalette::Window, QColor::fromRgb(own.pixel(0, 0)));
          widget->setPalette(palette);
          widget->setAutoFillBackground(true);
        }
        plain = widget;
      } else {
        auto* label = new THinted<QLabel>(parent);
        label->m_hint = real->sizeHint();
        label->m_minHint = real->minimumSizeHint();
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setProperty("palvoPicture", true);
        label->setAttribute(Qt::WA_OpaquePaintEvent, real->testAttribute(Qt::WA_OpaquePaintEvent));
        plain = label;
      }
    }
    plain->setFont(real->font());
    return plain;
  }

  // The box layouts of the tree, copied, once every counterpart exists.
  void MirrorLayout(QWidget* real, QWidget* plain) {
    if (real->layout() != nullptr && AllBoxes(real->layout())) {
      plain->setLayout(CopyBox(static_cast<QBoxLayout*>(real->layout())));
    }
    for (QObject* object : real->children()) {
      auto* child = qobject_cast<QWidget*>(object);
      if (child == nullptr || child->isWindow() || qobject_cast<QAbstractButton*>(child)) continue;
      MirrorLayout(child, m_plainOf.at(child));
    }
  }

  QBoxLayout* CopyBox(QBoxLayout* real) {
    auto* box = new QBoxLayout(real->direction());
    m_boxOf[real] = box;
    box->setContentsMargins(real->contentsMargins());
    box->setSpacing(real->spacing());
    box->setSizeConstraint(real->sizeConstraint());
    for (int i = 0; i < real->count(); ++i) {
      QLayoutItem* item = real->itemAt(i);
      if (QWidget* widget = item->widget()) {
        box->addWidget(m_plainOf.at(widget), real->stretch(i), item->alignment());
        for (TMirrored& m : m_widgets)
          if (m.real == widget) m.box = box;
      } else if (QLayout* inner = item->layout()) {
        box->addLayout(CopyBox(static_cast<QBoxLayout*>(inner)), real->stretch(i));
      } else if (QSpacerItem* spacer = item->spacerItem()) {
        box->addSpacerItem(new QSpacerItem(spacer->sizeHint().width(), spacer->sizeHint().height(),
                                           spacer->sizePolicy().horizontalPolicy(),
                                           spacer->sizePolicy().verticalPolicy()));
        box->setStretch(box->count() - 1, real->stretch(i));
      }
    }
    return box;
  }

  QWidget* m_form;
  std::unique_ptr<THinted<QWidget>> m_window;
  std::vector<TMirrored> m_widgets;
  std::map<const QWidget*, QWidget*> m_plainOf;
  std::map<const QLayout*, QBoxLayout*> m_boxOf;
  std::vector<QRect> m_windowGeometry;
};

double MirrorSwitches(TMirrorTree& tree) {
  bool matched = true;
  const double seconds = Seconds([&] {
    for (int run = 0; run < kSwitchesPerRun; ++run) {
      for (std::size_t layout = 0; layout < std::size(kLayouts); ++layout) {
        tree.Apply(layout);
        LayOut(tree.window);
        matched = matched && tree.Matches(layout);
      }
    }
  });
  return matched ? kSwitchesPerRun / seconds : -1;
}

double OursSwitches(quarv::TPalvoApp& app, quarv::TConfMainForm* form, const TMirrorTree& tree) {
  bool matched = true;
  const double seconds = Seconds([&] {
    for (int run = 0; run < kSwitchesPerRun; ++run) {
      for (std::size_t layout = 0; layout < std::size(kLayouts); ++layout) {
        ApplyFormLayout(app, form, layout);
        matched = matched && tree.FormMatches(layout);
      }
    }
  });
  return matched ? kSwitchesPerRun / seconds : -1;
}

// The old floor: the window's panels only, as empty plain widgets in Qt's
// box layouts: title bar and toolbar, side panels, and the middle column of data area, huge video and
// video list; full screen lays the middle column over the whole window.
struct TPlainTree {
  QWidget window;
  QWidget* title;
  QWidget* tool;
  QWidget* users;
  QWidget* chat;
  QWidget* mid;
  QWidget* data;
  QWidget* huge;
  QWidget* list;
  QVBoxLayout* column;
  QHBoxLayout* row;
  QVBoxLayout* outer;

  TPlainTree() {
    outer = new QVBoxLayout(&window);
    title = new QWidget(&window);
    title->setFixedHeight(44);
    outer->addWidget(title);
    row = new QHBoxLayout();
    outer->addLayout(row, 1);
    tool = new QWidget(&window);
    tool->setFixedWidth(44);
    users = new QWidget(&window);
    users->setFixedWidth(182);
    mid = new QWidget(&window);
    chat = new QWidget(&window);
    chat->setFixedWidth(230);
    row->addWidget(tool);
    row->addWidget(users);
    row->addWidget(mid, 1);
    row->addWidget(chat);
    column = new QVBoxLayout(mid);
    data = new QWidget(mid);
    huge = new QWidget(mid);
    list = new QWidget(mid);
    column->addWidget(data);
    column->addWidget(huge, 1);
    column->addWidget(list);
    for (QWidget* w : {title, tool, users, chat, mid, data, huge, list}) w->setAutoFillBackground(true);
  }

  void Apply(quarv::TConfMainLayoutEnum layout) {
    const bool full = static_cast<int>(layout) % 2 == 1;
    const int group = static_cast<int>(layout) / 2;
    title->setVisible(!full);
    tool->setVisible(!full);
    users->setVisible(!full);
    chat->setVisible(!full);
    data->setVisible(group == 2);
    huge->setVisible(group == 0);
    list->setVisible(true);
    column->setStretchFactor(data, group == 2 ? 1 : 0);
    column->setStretchFactor(list, group == 1 ? 1 : 0);
    data->setMaximumHeight(group == 2 ? QWIDGETSIZE_MAX : 150);
    list->setMaximumHeight(group == 1 ? QWIDGETSIZE_MAX : 150);
  }

  // Whether the layout's panels show and the client one takes the room.
  bool Laid(quarv::TConfMainLayoutEnum layout) const {
    const bool full = static_cast<int>(layout) % 2 == 1;
    const int group = static_cast<int>(layout) / 2;
    if (title->isVisible() == full || users->isVisible() == full) return false;
    if (group == 0) return huge->isVisible() && huge->height() > list->height();
    if (group == 1) return !huge->isVisible() && !data->isVisible() && list->height() > 150;
    return data->isVisible() && data->height() > list->height();
  }
};

double PeerSwitches(TPlainTree& tree) {
  bool laid = true;
  const double seconds = Seconds([&] {
    for (int run = 0; run < kSwitchesPerRun; ++run) {
      for (const quarv::TConfMainLayoutEnum layout : kLayouts) {
        tree.Apply(layout);
        LayOut(&tree.window);
        laid = laid && tree.Laid(layout);
      }
    }
  });
  return laid ? kSwitchesPerRun / seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = palvo::bench::ParseOptions(argc, argv);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
  quarv::paths::SetShippedDataDir(QStringLiteral(PALVO_BENCH_BIN_DIR));
  quarv::TGuiServicesScope services;
  services->Provide<quarv::IConfProgramStop>(std::make_shared<TNoStop>());
  quarv::TPalvoApp app;
  const int members = static_cast<int>(palvo::bench::Count(options, 1000, 10));
  const int runs = static_cast<int>(palvo::bench::Count(options, 7, 2));
  palvo::bench::Table table(options);

  std::unique_ptr<quarv::TConfMainForm> form;
  std::vector<double> opened;
  for (int run = 0; run < runs; ++run) opened.push_back(OpenWindow(app, members, form));
  table.Figure(
      "the window from the enter result to shown and laid out (" + std::to_string(members) + " members)",
      "ms", opened, Goal::AtMost, 300);

  // The form in every layout once, so that whatever a layout creates
  // exists, then its tree copied and each layout's arrangement recorded.
  for (std::size_t layout = 0; layout < std::size(kLayouts); ++layout)
    ApplyFormLayout(app, form.get(), layout);
  ApplyFormLayout(app, form.get(), 0);
  TMirrorTree mirror(form.get());
  for (std::size_t layout = 0; layout < std::size(kLayouts); ++layout) {
    ApplyFormLayout(app, form.get(), layout);
    mirror.Record(layout);
  }
  mirror.window->show();
  const QString shots = qEnvironmentVariable("PALVO_BENCH_SHOTS");
  for (std::size_t layout = 0; layout < std::size(kLayouts); ++layout) {
    ApplyFormLayout(app, form.get(), layout);
    mirror.Apply(layout);
    LayOut(mirror.window);
    if (!shots.isEmpty()) {
      form->grab().save(QStringLiteral("%1/window-%2.png").arg(shots).arg(layout));
      mirror.window->grab().save(QStringLiteral("%1/peer-%2.png").arg(shots).arg(layout));
    }
  }
  // A copy: the rows after it move the table's rows.
  const palvo::bench::Row switches = table.Compare(
      "one switch through the six main layouts",
      "the same panel tree as plain widgets in Qt's box layouts (" + std::to_string(mirror.Count()) +
          " widgets)",
      "switches/s", [&] { return OursSwitches(app, form.get(), mirror); },
      [&] { return MirrorSwitches(mirror); }, 1 / 1.5);
  mirror.window->hide();

  TPlainTree tree;
  tree.window.resize(form->size());
  tree.window.show();
  // For information, without a goal: the panels alone, empty.
  table.Compare(
      "one switch through the six main layouts (information)", "the panels alone, as empty plain widgets",
      "switches/s", [&] { return OursSwitches(app, form.get(), mirror); }, [&] { return PeerSwitches(tree); },
      0);
  tree.window.hide();
  table.Figure("one layout switch", "ms", switches.ours > 0 ? 1000 / (switches.ours * 6) : 0, Goal::AtMost,
               16, switches.pairs, switches.ours <= 0);

  // The title bar's check of every control, as its 200-ms timer runs it.
  quarv::TConfTitleBarFrame* bar = form->TitleBarFrame();
  std::vector<double> refreshes;
  for (int run = 0; run < runs; ++run)
    refreshes.push_back(1000 * Seconds([&] {
                          for (int i = 0; i < kRefreshesPerRun; ++i) bar->RefreshState();
                        }) /
                        kRefreshesPerRun);
  table.Figure("the title bar's RefreshState (" + std::to_string(members) + " members)", "ms", refreshes,
               Goal::AtMost, 1);
  form.reset();
  return table.Finish("bench_conf_window");
}
