// The camera-control strip and its position dialog: the buttons a camera
// type's command list shows, who sees the strip, the commands of presses
// and releases (mouse and keyboard), the presets menu and the dialog.

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <memory>

#include "ConfTest.h"
#include "quarv/CamCtrlFram.h"
#include "quarv/CamCtrlPositionFrm.h"
#include "quarv/ConfVideoFram.h"
#include "quarv/ConfVideoFrameList.h"
#include "quarv/FadexDevice.h"
#include "quarv/FadexMisc.h"
#include "quarv/VideoMsgs.h"

namespace quarv::conftest {
namespace {

const QString kMine = QStringLiteral("my-ptz");
const QString kBobs = QStringLiteral("bob-ptz");
// The two command lists decide which buttons the tests expect. Only this one holds 17 to 20, and
// only its strip shows the IRS and Focus buttons; only kSony holds 15 and 16, and only its strip
// can show Position.
const QString kPelcoD = QStringLiteral("6,7,8,9,11,12,17,18,19,20,1");
const QString kSony = QStringLiteral("6,7,8,9,11,12,1,15,16");

// Gives the signed-in user and bob one camera each, so a test can vary ownership by choosing a
// device and owner. The strip under test is driven from two sides: reports sent over the bus, and
// simulated input whose outgoing requests are compared as texts.
class CamCtrlFrameTest : public ConfTest {
 protected:
  void SetUp() override {
    ConfTest::SetUp();
    for (auto [user, id] : {std::pair<TUser*, QString>{m_app->Me(), kMine}, {bob, kBobs}}) {
      auto device = std::make_unique<TFadexVideoDevice>();
      device->id = id;
      device->desc = QStringLiteral("PTZ camera");
      device->videotype = 1;
      user->VideoDeviceIn().DeviceList().Add(std::move(device));
    }
  }
  void TearDown() override {
    // The strip goes first, while what the base fixture set up is still in place.
    m_strip.reset();
    ConfTest::TearDown();
  }

  QStringList Video(const std::function<void()>& action) {
    return appcoretest::RequestTexts(
        Recorder(), action,
        {"VideoCamCtrlSendCommand", "VideoCamCtrlGetCommands", "VideoCamCtrlGetPresets",
         "VideoCamCtrlSetPreset", "VideoCamCtrlSetRemotePtz"});
  }
  // Builds the expected request text: Command(kMine, 16, 3) gives
  // "VideoCamCtrlSendCommand(my-ptz|16|3)".
  static QString Command(const QString& device, int command, int param = 0) {
    return QStringLiteral("VideoCamCtrlSendCommand(%1|%2|%3)").arg(device).arg(command).arg(param);
  }

  // The report names a camera type and no device, so a strip can match it only by its own type.
  void ReportCommands(int camType, const QString& commands) {
    TVideoCamCtrlCommandsReportMsg msg;
    msg.CamType = camType;
    msg.Commands = commands;
    m_app->Bus().Send(msg);
  }
  void ReportPresets(const QString& device, const QByteArray& xml) {
    TVideoCamCtrlPresetsReportMsg msg;
    msg.DeviceID = device;
    msg.SetData(xml.constData(), xml.size());
    m_app->Bus().Send(msg);
  }

  // A strip for a device of a user, shown with a command list.
  TCamCtrlFrame* Strip(const QString& device, int64_t owner, int camType, const QString& commands,
                       bool remote = false) {
    // The new strip is built before the old one is destroyed, and pointers to the old strip or its
    // buttons dangle from then on.
    m_strip = std::make_unique<TCamCtrlFrame>();
    m_strip->resize(320, TCamCtrlFrame::kBarHeight);
    m_strip->SetDeviceID(device);
    m_strip->SetUserID(owner);
    m_strip->SetRemotePtz(remote);
    m_strip->SetCamType(camType);
    // Sent last, because the strip takes a command list only for the type it already has.
    ReportCommands(camType, commands);
    return m_strip.get();
  }
  QStringList Shown() const {
    QStringList names;
    for (TsSpeedButton* button : m_strip->Buttons())
      if (button->isVisibleTo(m_strip.get())) names << button->objectName().mid(10);
    return names;
  }
  // The last argument is the set of buttons still held after the event, hence NoButton for a
  // release. sendEvent delivers at once, so requests sent by the handler fall inside the action
  // that Video runs.
  static void Mouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons) {
    const QPointF at(widget->width() / 2, widget->height() / 2);
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
  }

  std::unique_ptr<TCamCtrlFrame> m_strip;
};

TEST_F(CamCtrlFrameTest, TheCommandListDecidesTheButtonsAndTheOwnerTheStrip) {
  // Asking for the command list and my own camera's presets.
  EXPECT_EQ(Video([&] { Strip(kMine, kMyId, ctPelcoD, kPelcoD); }),
            (QStringList{QStringLiteral("VideoCamCtrlGetPresets(%1)").arg(kMine),
                         QStringLiteral("VideoCamCtrlGetCommands(%1)").arg(int(ctPelcoD))}));
  EXPECT_TRUE(m_strip->isVisibleTo(nullptr) || !m_strip->isHidden());
  EXPECT_EQ(Shown(), (QStringList{"Up", "Down", "Left", "Right", "ZoomIn", "ZoomOut", "IRS1", "IRS2",
                                  "Focus1", "Focus2", "Reset"}));
  // A Sony camera of mine lists the presets; another type's list changes nothing.
  Strip(kMine, kMyId, ctSonyD31, kSony);
  ReportCommands(ctPelcoD, kPelcoD);
  EXPECT_EQ(Shown(), (QStringList{"Up", "Down", "Left", "Right", "ZoomIn", "ZoomOut", "Reset", "Position"}));

  struct Case {
    const char* name;
    int64_t owner;
    int camType;
    bool remote;
    bool shown;
  };
  const Case cases[] = {
      {"my Sony camera", kMyId, ctSonyD31, false, true},
      {"bob's Sony camera without remote control", kBobId, ctSonyD31, false, false},
      {"bob's Sony camera with remote control", kBobId, ctSonyD31, true, true},
      {"my camera without a PTZ type", kMyId, ctNone, false, false},
  };
  for (const Case& c : cases) {
    Strip(c.owner == kMyId ? kMine : kBobs, c.owner, c.camType, kSony, c.remote);
    EXPECT_EQ(!m_strip->isHidden(), c.shown) << c.name;
  }
  // Another user's camera never offers the presets.
  Strip(kBobs, kBobId, ctSonyD31, kSony, true);
  // Remote control is on and the list holds 15 and 16, so ownership alone keeps the button away
  // here.
  EXPECT_FALSE(Shown().contains(QStringLiteral("Position")));
}

TEST_F(CamCtrlFrameTest, PressesAndReleasesSendTheirCommands) {
  Strip(kMine, kMyId, ctSonyD31, kSony);
  struct Case {
    const char* name;
    TsSpeedButton* button;
    Qt::MouseButton mouse;
    QStringList sent;
  };
  // Each case is one press and one release. Direction buttons send a second command, 10, and zoom
  // in sends 13, while reset sends a single one. The right button picks another command for a
  // direction, 2 instead of 6 on up, and sends nothing on zoom in. The cases hold raw button
  // pointers, so Strip must not be called while they are in use.
  const Case cases[] = {
      {"left on up", m_strip->btnCamCtrlUp, Qt::LeftButton, {Command(kMine, 6), Command(kMine, 10)}},
      {"right on up", m_strip->btnCamCtrlUp, Qt::RightButton, {Command(kMine, 2), Command(kMine, 10)}},
      {"right on left", m_strip->btnCamCtrlLeft, Qt::RightButton, {Command(kMine, 4), Command(kMine, 10)}},
      {"left on zoom in",
       m_strip->btnCamCtrlZoomIn,
       Qt::LeftButton,
       {Command(kMine, 11), Command(kMine, 13)}},
      {"right on zoom in", m_strip->btnCamCtrlZoomIn, Qt::RightButton, {}},
      {"left on reset", m_strip->btnCamCtrlReset, Qt::LeftButton, {Command(kMine, 1)}},
  };
  // A hidden button cannot take the focus, which the keyboard part needs.
  m_strip->show();
  for (const Case& c : cases) {
    EXPECT_EQ(Video([&] {
                Mouse(c.button, QEvent::MouseButtonPress, c.mouse, c.mouse);
                Mouse(c.button, QEvent::MouseButtonRelease, c.mouse, Qt::NoButton);
              }),
              c.sent)
        << c.name;
  }
  // The keyboard: Space presses and releases the focused button.
  m_strip->btnCamCtrlDown->setFocus();
  // The same pair as a left click on a direction button: the command of the button, then 10.
  EXPECT_EQ(Video([&] {
              QTest::keyPress(m_strip->btnCamCtrlDown, Qt::Key_Space);
              QTest::keyRelease(m_strip->btnCamCtrlDown, Qt::Key_Space);
            }),
            (QStringList{Command(kMine, 7), Command(kMine, 10)}));
  EXPECT_EQ(m_strip->btnCamCtrlDown->accessibleName(), m_strip->btnCamCtrlDown->toolTip());
  EXPECT_FALSE(m_strip->btnCamCtrlDown->accessibleName().isEmpty());
}

TEST_F(CamCtrlFrameTest, NamedPositionsShowInTheMenuAndTheDialog) {
  Strip(kMine, kMyId, ctSonyD31, kSony);
  // Another camera's presets change nothing; a list that does not parse neither.
  ReportPresets(kBobs, "<xml><position num='1' name='Bob'/></xml>");
  ReportPresets(kMine, "<xml><position num='3' name='Door'/><position num='4' name=''/></xml>");
  // Comes after the good list on purpose: the names checked below must survive it.
  ReportPresets(kMine, "<xml><position");
  QStringList items;
  for (QAction* item : m_strip->pmPositions) items << item->text();
  // A position without a name, or with an empty one like 4, falls back to its number.
  EXPECT_EQ(items, (QStringList{"1", "2", "Door", "4", "5", "6"}));
  m_strip->show();
  QTest::mouseClick(m_strip->btnCamCtrlPosition, Qt::LeftButton);
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0], m_strip->ppPositions);
  // The menu items count from 0 and the positions from 1, so item 2 sends position 3.
  EXPECT_EQ(Video([&] { m_strip->pmPositions[2]->trigger(); }), QStringList{Command(kMine, 16, 3)});

  TCamCtrlPositionForm form;
  form.Setup(m_strip->Positions());
  QStringList lines;
  for (int i = 0; i < form.cbxNumList->count(); ++i) lines << form.cbxNumList->itemText(i);
  // Unlike the menu, the dialog keeps the number in front of the name.
  EXPECT_EQ(lines, (QStringList{"1", "2", "3 Door", "4", "5", "6"}));
  EXPECT_EQ(form.edtName->text(), QString());
  form.cbxNumList->setCurrentIndex(2);
  EXPECT_EQ(form.edtName->text(), QStringLiteral("Door"));
  EXPECT_EQ(form.edtName->maxLength(), TCamCtrlPositionForm::kMaxNameLength);

  // The settings item: the dialog answered with position 5 named "Window".
  QTimer::singleShot(0, [] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<TCamCtrlPositionForm*>(widget); dialog && dialog->isVisible()) {
        dialog->cbxNumList->setCurrentIndex(4);
        dialog->edtName->setText(QStringLiteral("Window"));
        dialog->btnOk->click();
      }
    }
  });
  EXPECT_EQ(Video([&] { m_strip->pmPositioinSettings->trigger(); }),
            QStringList{QStringLiteral("VideoCamCtrlSetPreset(%1|5|Window)").arg(kMine)});
  // No presets report follows the dialog, so the strip itself must have taken over the new name.
  EXPECT_EQ(m_strip->pmPositions[4]->text(), QStringLiteral("Window"));
}

TEST_F(CamCtrlFrameTest, TheCellGivesItsStripTheDeviceAndRemoteControlTogglesIt) {
  auto conf = std::make_unique<TConf>();
  conf->ConfID = kConfId;
  // The app gets a plain pointer while this test keeps ownership, so SetConf(nullptr) must run
  // before conf goes out of scope.
  m_app->Conf().SetConf(conf.get());
  auto* device = static_cast<TFadexVideoDevice*>(m_app->Me()->VideoDeviceIn().DeviceList().FindByID(kMine));
  // Set before AssignDevice, which hands the device's data to the cell and its strip.
  device->camtype = ctSonyD31;
  auto* cell = CreateFrame<TConfVideoFrame>(nullptr, 1);
  cell->resize(400, 300);
  cell->AssignDevice(*device, kMyId);
  ReportCommands(ctSonyD31, kSony);
  cell->show();
  // Lets pending show and layout events run before the geometry is read.
  QCoreApplication::processEvents();
  TCamCtrlFrame* strip = cell->CamCtrlFrame();
  EXPECT_EQ(strip->DeviceID(), kMine);
  EXPECT_TRUE(strip->isVisible());
  // QRect::bottom() is top + height - 1, so equality means the strip sits flush with the panel's
  // lower edge: in a panel 300 high, both sides are 299.
  EXPECT_EQ(strip->geometry().bottom(), cell->pnlVideoClient->height() - 1);
  cell->UpdateActions();
  EXPECT_TRUE(cell->acEnableCamRemotePtz->isVisible());
  EXPECT_EQ(Video([&] { cell->acEnableCamRemotePtz->trigger(); }),
            QStringList{QStringLiteral("VideoCamCtrlSetRemotePtz(%1|1)").arg(kMine)});
  EXPECT_TRUE(strip->RemotePtz());
  // The toggle must reach the device record as well as the strip and the request.
  EXPECT_EQ(device->remoteptz, 1);
  EXPECT_TRUE(cell->acEnableCamRemotePtz->isChecked());
  delete cell;
  m_app->Conf().SetConf(nullptr);
}

TEST_F(CamCtrlFrameTest, EveryTextIsTranslatedAndTheStripIsDrawnInEverySkin) {
  Strip(kMine, kMyId, ctSonyD31, kSony);
  EXPECT_EQ(palvotest::MissingLanguageKeys(m_strip.get()), QStringList());
  TCamCtrlPositionForm* form = CreateForm<TCamCtrlPositionForm>(nullptr);
  EXPECT_EQ(palvotest::MissingLanguageKeys(form), QStringList());
  delete form;
  {
    // The English texts last until the end of this block. The strip and the form are created anew
    // inside it, so that they take their texts in that language.
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    Strip(kMine, kMyId, ctSonyD31, kSony);
    EXPECT_EQ(palvotest::HanTexts(m_strip.get()), QStringList());
    EXPECT_EQ(m_strip->btnCamCtrlZoomIn->accessibleName(), QStringLiteral("Zoom in"));
    form = CreateForm<TCamCtrlPositionForm>(nullptr);
    EXPECT_EQ(palvotest::HanTexts(form), QStringList());
    delete form;
  }
  auto conf = std::make_unique<TConf>();
  conf->ConfID = kConfId;
  m_app->Conf().SetConf(conf.get());
  auto* device = static_cast<TFadexVideoDevice*>(m_app->Me()->VideoDeviceIn().DeviceList().FindByID(kMine));
  device->camtype = ctSonyD31;
  SaveScreenshots(
      QStringLiteral("cell-camstrip"),
      [&]() -> QWidget* {
        auto* cell = CreateFrame<TConfVideoFrame>(nullptr, 1);
        cell->resize(400, 300);
        cell->AssignDevice(*device, kMyId);
        ReportCommands(ctSonyD31, kSony);
        cell->show();
        return cell;
      },
      [](QWidget* window) { delete window; });
  SaveScreenshots(
      QStringLiteral("camctrl-position"),
      [&]() -> QWidget* {
        auto* dialog = CreateForm<TCamCtrlPositionForm>(nullptr);
        // The strip left from the English block receives this report, and its positions then fill
        // the dialog, so the report must come before Setup.
        ReportPresets(kMine, "<xml><position num='1' name='Door'/></xml>");
        dialog->Setup(m_strip->Positions());
        dialog->show();
        return dialog;
      },
      [](QWidget* window) { delete window; });
  m_app->Conf().SetConf(nullptr);
}

}  // namespace
}  // namespace quarv::conftest
