/*
 * Checks which mouse and key input moves a form when it lands on a movable control, and which is
 * left to the control. Most tests press, move and release through the window system, then compare
 * the form's position with its start and ask IsFormDragging whether a move is still pending. That
 * state is not tied to one form, so a test has to end each drag it begins. The later tests cover
 * the drag distance and the window menu's Move, which runs without a button held.
 */
#include "quarv/MovableCtrls.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "FormsTestSupport.h"
#include "quarv/BaseFram.h"
#include "quarv/BaseFrm.h"
#include "quarv/GuiServices.h"

namespace quarv::test {

// Stands in for the IM main window.
class TMainWindowStandIn : public TBaseForm {
  Q_OBJECT

 public:
  using TBaseForm::TBaseForm;
};

namespace {

class Movable : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    // GTEST_SKIP in the base only returns from the base's own SetUp, so this one has to stop by
    // itself.
    if (IsSkipped()) return;
    m_form = CreateForm<TBaseForm>();
    m_form->setGeometry(100, 100, 400, 300);
    m_form->show();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    // The form goes before the base flushes deferred deletes, so those its destruction posts are
    // handled as well. After a skip the pointer is null and the delete does nothing.
    delete m_form;
    FormsTest::TearDown();
  }

  TGuiServicesScope m_services;
  TBaseForm* m_form = nullptr;
};

struct Control {
  const char* name;
  // With withClick set, the control counts its clicks into *clicks, so the counter must outlive
  // the control.
  std::function<QWidget*(QWidget* parent, bool withClick, int* clicks)> make;
};

// One factory per control type; the lambda captures nothing, and T alone decides what is built.
template <class T>
Control Make(const char* name) {
  return {name, [](QWidget* parent, bool withClick, int* clicks) -> QWidget* {
            auto* control = new T(parent);
            if (withClick)
              QObject::connect(&control->Events, &TControlSignals::Click, [clicks] { ++*clicks; });
            return control;
          }};
}

const Control kControls[] = {
    Make<TMvsPanel>("panel"),   Make<TMvsStatusBar>("status bar"),
    Make<TMvsBevel>("bevel"),   Make<TMvsGroupBox>("group box"),
    Make<TMvsLabel>("label"),   Make<TMvTntPaintBox>("paint box"),
    Make<TMvTntImage>("image"), Make<TMvsSpeedButton>("speed button"),
};

TEST_F(Movable, EveryControlWithoutClickHandlerDragsItsForm) {
  for (const Control& c : kControls) {
    SCOPED_TRACE(c.name);
    int clicks = 0;
    // Owned per round, so each control is gone before the next takes the same place on the form.
    std::unique_ptr<QWidget> control(c.make(m_form, false, &clicks));
    control->setGeometry(20, 20, 120, 60);
    control->show();
    const QPoint start = m_form->pos();
    Drag(control.get(), QPoint(30, 30), QPoint(25, -12));
    // The form must move by exactly the pointer's delta, not by the part beyond the drag distance.
    EXPECT_EQ(m_form->pos(), start + QPoint(25, -12));
    EXPECT_FALSE(IsFormDragging()) << "the release ends the drag";
  }
}

TEST_F(Movable, ControlWithClickHandlerIsClickedNotDragged) {
  for (const Control& c : kControls) {
    SCOPED_TRACE(c.name);
    int clicks = 0;
    std::unique_ptr<QWidget> control(c.make(m_form, true, &clicks));
    control->setGeometry(20, 20, 120, 60);
    control->show();
    const QPoint start = m_form->pos();
    // The release at (35, 35) is still inside the 120 by 60 control, so press and release make one
    // click.
    Drag(control.get(), QPoint(30, 30), QPoint(5, 5));
    EXPECT_EQ(m_form->pos(), start);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(IsFormDragging());
  }
  // A speed button's own click signal counts as its click handler.
  TMvsSpeedButton button(m_form);
  button.setGeometry(20, 20, 60, 30);
  button.show();
  int clicked = 0;
  // Connected to Qt's own signal and not to Events, unlike the handlers made by the factory.
  QObject::connect(&button, &QToolButton::clicked, [&] { ++clicked; });
  const QPoint start = m_form->pos();
  Drag(&button, QPoint(10, 10), QPoint(3, 3));
  EXPECT_EQ(m_form->pos(), start);
  EXPECT_EQ(clicked, 1);
}

TEST_F(Movable, RightButtonOnlyRaisesTheControlsOwnEvents) {
  TMvsLabel label(QStringLiteral("标签"), m_form);
  label.setGeometry(20, 20, 120, 30);
  label.show();
  int downs = 0;
  // The right button starts no move, but the control still raises its MouseDown.
  QObject::connect(&label.Events, &TControlSignals::MouseDown, [&](QMouseEvent* event) {
    EXPECT_EQ(event->button(), Qt::RightButton);
    ++downs;
  });
  const QPoint start = m_form->pos();
  Drag(&label, QPoint(10, 10), QPoint(40, 40), Qt::RightButton);
  EXPECT_EQ(m_form->pos(), start);
  EXPECT_EQ(downs, 1);
  EXPECT_FALSE(IsFormDragging());
}

TEST_F(Movable, LabelInAFrameOnAFormDragsTheForm) {
  auto* frame = CreateFrame<TBaseFrame>(m_form);
  frame->setGeometry(50, 50, 300, 200);
  // The label sits in a panel inside the frame, so the search for the form has to climb past both.
  auto* label = new TMvsLabel(QStringLiteral("在框架里"), frame->pnlFrameClient);
  label->setGeometry(10, 10, 100, 30);
  frame->show();
  const QPoint start = m_form->pos();
  Drag(label, QPoint(5, 5), QPoint(-20, 30));
  EXPECT_EQ(m_form->pos(), start + QPoint(-20, 30));
  // Takes the label along, as it is a descendant of the frame.
  delete frame;
}

TEST_F(Movable, MainWindowMovesOnlyWhileItAllowsMoving) {
  auto* main = CreateForm<TMainWindowStandIn>();
  main->setGeometry(kScreenTwo.left() + 100, 100, 400, 300);
  TMvsPanel* panel = new TMvsPanel(main);
  panel->setGeometry(0, 0, 400, 300);
  main->show();
  bool movable = false;
  // The main window is recognised by its class, so no instance is registered here.
  m_services->MainFormClass = &TMainWindowStandIn::staticMetaObject;
  // Captures movable by reference: changing the variable later changes the answer without setting
  // the callback again.
  m_services->IsMainFormMovable = [&](QWidget* form) {
    EXPECT_EQ(form, main);
    return movable;
  };
  const QPoint start = main->pos();
  Drag(panel, QPoint(50, 50), QPoint(10, 10));
  EXPECT_EQ(main->pos(), start) << "not movable now";
  movable = true;
  Drag(panel, QPoint(50, 50), QPoint(10, 10));
  EXPECT_EQ(main->pos(), start + QPoint(10, 10));

  // Any other form moves whatever the main window says.
  movable = false;
  // m_form is not of the main window's class, so the refusal must not reach it.
  TMvsPanel other(m_form);
  other.setGeometry(0, 0, 100, 100);
  other.show();
  const QPoint formStart = m_form->pos();
  Drag(&other, QPoint(50, 50), QPoint(10, 10));
  EXPECT_EQ(m_form->pos(), formStart + QPoint(10, 10));
  delete main;
}

TEST_F(Movable, NothingHappensOutsideAForm) {
  // A control shown on its own (as in full screen) is no form.
  TMvsPanel lone;
  lone.setGeometry(300, 300, 200, 100);
  lone.show();
  Drag(&lone, QPoint(50, 50), QPoint(10, 10));
  // A top-level control has no form to move, and it must not move itself either.
  EXPECT_EQ(lone.pos(), QPoint(300, 300));
  EXPECT_FALSE(IsFormDragging());
  // Both calls must be harmless no-ops: one has no control, the other is not the left button.
  DragFormByControl(nullptr, Qt::LeftButton);
  DragFormByControl(m_form, Qt::RightButton);
  EXPECT_FALSE(IsFormDragging());
}

TEST_F(Movable, ModalFormCancelsADragInProgress) {
  TMvsPanel panel(m_form);
  panel.setGeometry(0, 0, 100, 100);
  panel.show();
  Press(&panel, QPoint(10, 10));
  // The press alone already counts as dragging, before the pointer has moved.
  ASSERT_TRUE(IsFormDragging());
  auto* dialog = CreateForm<TBaseForm>(m_form);
  // Has to be queued before ShowModal, which blocks in its own event loop; the timer fires inside
  // that loop and closes the dialog.
  QTimer::singleShot(0, dialog, [dialog] { dialog->SetModalResult(mrOk); });
  dialog->ShowModal();
  EXPECT_FALSE(IsFormDragging());
  delete dialog;
  // Pairs with the press above, so that the simulated button does not stay down for later input.
  Release(&panel, QPoint(10, 10));
}

// The move starts only once the pointer went past the drag distance with
// the button still down: a click, a short wobble, or a move seen after the
// release (a busy GUI thread) leaves the window where it is.
TEST_F(Movable, MoveStartsOnlyPastTheDragDistanceWithTheButtonDown) {
  TMvsPanel panel(m_form);
  panel.setGeometry(0, 0, 200, 200);
  panel.show();
  // Read from Qt and not fixed, as it can differ between platforms. With a distance of 10, the
  // moves below end at x = 80 (past it) and x = 55 (within it).
  const int distance = QApplication::startDragDistance();
  const QPoint start = m_form->pos();

  Click(&panel, QPoint(50, 50));
  EXPECT_FALSE(IsFormDragging()) << "a click arms nothing";
  MoveTo(&panel, QPoint(50 + 3 * distance, 50));
  EXPECT_EQ(m_form->pos(), start);

  Press(&panel, QPoint(50, 50));
  MoveTo(&panel, QPoint(50 + distance / 2, 50));
  EXPECT_EQ(m_form->pos(), start) << "within the drag distance";
  Release(&panel, QPoint(50 + distance / 2, 50));
  EXPECT_FALSE(IsFormDragging());

  // The release reached the window before the move that would start it.
  Press(&panel, QPoint(50, 50));
  // Built by hand with no buttons set, to imitate a move that is handled after the button went up.
  QMouseEvent late(QEvent::MouseMove, QPointF(50 + 3 * distance, 50),
                   QPointF(panel.mapToGlobal(QPoint(50 + 3 * distance, 50))), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&panel, &late);
  EXPECT_FALSE(IsFormDragging()) << "a move without the button ends the armed move";
  EXPECT_EQ(m_form->pos(), start);
  Release(&panel, QPoint(50, 50));

  // Past the distance the window follows the whole way from the press.
  Drag(&panel, QPoint(50, 50), QPoint(distance + 1, 2));
  // With a distance of 10 the pointer moves by (11, 2) and so does the window: nothing is deducted
  // for the distance needed to start.
  EXPECT_EQ(m_form->pos(), start + QPoint(distance + 1, 2));
  EXPECT_FALSE(IsFormDragging());
}

// The window menu's Move has no button down: the window follows the
// pointer and the arrow keys until a click or Enter; Escape puts it back.
TEST_F(Movable, WindowMenuMoveFollowsThePointerAndKeysUntilAClick) {
  TMvsPanel panel(m_form);
  panel.setGeometry(0, 0, 200, 200);
  panel.show();
  m_form->activateWindow();
  const QPoint start = m_form->pos();
  // The pointer is placed over the form before Move starts, since the move is measured from where
  // it is then.
  QCursor::setPos(m_form->mapToGlobal(QPoint(50, 50)));
  m_form->WMSysCommand(scMove);
  ASSERT_TRUE(IsFormDragging());
  // Sends moves with no button held. Such a move ends a drag armed by a press, but must carry on
  // one started from the menu.
  const auto pointerTo = [&](const QPoint& global) {
    QMouseEvent move(QEvent::MouseMove, QPointF(panel.mapFromGlobal(global)), QPointF(global), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&panel, &move);
  };
  // Read back, so that the offsets hold even if the platform did not put the pointer exactly where
  // asked.
  const QPoint cursor = QCursor::pos();
  pointerTo(cursor + QPoint(20, 10));
  EXPECT_EQ(m_form->pos(), start + QPoint(20, 10));
  QTest::keyClick(&panel, Qt::Key_Right);
  // The key step adds to the pointer's offset and does not replace it.
  EXPECT_EQ(m_form->pos(), start + QPoint(20 + kMenuMoveKeyStep, 10));
  QTest::keyClick(&panel, Qt::Key_Escape);
  // Escape undoes the pointer's part and the key's part together.
  EXPECT_EQ(m_form->pos(), start) << "Escape puts it back";
  EXPECT_FALSE(IsFormDragging());

  m_form->WMSysCommand(scMove);
  // The position is given in global coordinates, because the panel's local ones shift as the
  // window moves.
  pointerTo(cursor + QPoint(-15, 5));
  int clicks = 0;
  QObject::connect(&panel.Events, &TControlSignals::MouseDown, [&](QMouseEvent*) { ++clicks; });
  // The click is at the pointer's last global position, mapped through the panel's new place, so
  // it adds no further movement.
  Click(&panel, panel.mapFromGlobal(cursor + QPoint(-15, 5)));
  EXPECT_FALSE(IsFormDragging()) << "the click ends the move";
  EXPECT_EQ(clicks, 0) << "and belongs to it";
  EXPECT_EQ(m_form->pos(), start + QPoint(-15, 5));
  // Shows that only the one click that ends the move is swallowed.
  Click(&panel, QPoint(10, 10));
  EXPECT_EQ(clicks, 1) << "the next click is the control's";
}

TEST_F(Movable, PaintBoxPaintsThroughItsEvent) {
  TMvTntPaintBox box(m_form);
  box.resize(20, 20);
  int paints = 0;
  QObject::connect(&box.Events, &TControlSignals::Paint, [&](QPainter& painter) {
    painter.fillRect(0, 0, 20, 20, Qt::red);
    ++paints;
  });
  // grab() renders the box without its being shown, which raises the Paint signal.
  const QImage image = box.grab().toImage();
  EXPECT_GE(paints, 1);
  EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::red));
}

}  // namespace
}  // namespace quarv::test

#include "MovableCtrls_test.moc"
