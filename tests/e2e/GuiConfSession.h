#pragma once

// What the real program's conference cases share: the stand-in with the
// conference's sound, the conference window in the probe, alice's entry
// from her conferences tab with the keyboard and bob's driver in the demo
// conference (GuiConfSession); the conference chat's rows (ConfTab); the
// member list and video cells as the probe reads them, with the stand-in's
// video relay for bob's camera (ConfMembers).
//
// One test thread.

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GuiSession.h"

namespace e2e {

class GuiConfSession : public GuiSession {
 protected:
  // The conference's sound comes with its entry.
  std::vector<std::string> ServerRoles() const override {
    std::vector<std::string> roles = GuiSession::ServerRoles();
    roles.push_back("audio");
    return roles;
  }
  static QJsonObject ConfWindow(const QJsonObject& probe) {
    return Window(probe, QStringLiteral("TConfMainForm"));
  }
  static QJsonValue ConfProperty(const QJsonObject& probe, const char* name) {
    return ConfWindow(probe)[QStringLiteral("properties")][QLatin1String(name)];
  }
  // The member list's rows ("<name>  <device>...").
  static QStringList MemberRows(const QJsonObject& probe) {
    for (const QJsonValue& list : ConfWindow(probe)[QStringLiteral("lists")].toArray()) {
      const QJsonObject listed = list.toObject();
      if (listed[QStringLiteral("objectName")].toString() != QLatin1String("ConfUserListBox")) continue;
      QStringList rows;
      for (const QJsonValue& row : listed[QStringLiteral("rows")].toArray()) rows << row.toString();
      return rows;
    }
    return {};
  }
  // Enters the conference from its row's menu and answers the no-disturb question.
  bool EnterFromTheTab(QJsonObject& probe, standin::ChildProcess& palvo, const QString& subject) {
    if (!RightClickRow(probe, subject, palvo.Pid())) return false;
    if (!HighlightMenuEntry(probe, QStringLiteral("ppConfList"), QStringLiteral("acEnterConf"))) return false;
    if (!m_x.Key({"Return"})) return false;
    probe = WaitProbe([](const QJsonObject& p) {
      return ConfProperty(p, "ConfID").toInteger() == 800 &&
             !Window(p, QStringLiteral("TConfConfirmNoDisturbForm")).isEmpty();
    });
    const QJsonObject question = Window(probe, QStringLiteral("TConfConfirmNoDisturbForm"));
    if (question.isEmpty() ||
        !ActivateWindow(XWindowOf(question, palvo.Pid()), QStringLiteral("TConfConfirmNoDisturbForm")))
      return false;
    if (!m_x.Key({"Return"})) return false;
    probe = WaitProbe([](const QJsonObject& p) {
      return Window(p, QStringLiteral("TConfConfirmNoDisturbForm")).isEmpty();
    });
    return Window(probe, QStringLiteral("TConfConfirmNoDisturbForm")).isEmpty();
  }
  static QStringList ConfRows(const QJsonObject& probe) {
    return MainListRows(probe, QStringLiteral("IMConfListBox"));
  }
  // Right-clicks the middle of the row that shows the subject (rows of the
  // small-avatar layout, as the tab starts).
  bool RightClickRow(const QJsonObject& probe, const QString& subject, pid_t pid) const {
    const QJsonObject main = Window(probe, QStringLiteral("TIMMainForm"));
    const QJsonArray rect = main[QStringLiteral("rects")][QStringLiteral("IMConfListBox")].toArray();
    const int row = static_cast<int>(ConfRows(probe).indexOf(subject));
    const std::string id = XWindowOf(main, pid);
    if (rect.size() != 4 || id.empty() || row < 0) return false;
    const int height = rect[3].toInt() / std::max(1, static_cast<int>(ConfRows(probe).size()));
    const int rowHeight = std::min(height, 30);
    return m_x.Xdotool({"mousemove", "--sync", "--window", id, std::to_string(rect[0].toInt() + 60),
                        std::to_string(rect[1].toInt() + row * rowHeight + rowHeight / 2)}) &&
           m_x.Xdotool({"click", "3"});
  }
  // Bob's palvo-driver with his test-pattern camera, in the demo
  // conference. After his lists it asks for his own record, as the program
  // does: his entry announces the nickname it holds.
  std::unique_ptr<DriverProcess> BobInConference(const std::string& camera = "Bob camera") {
    setenv("PALVO_SYNTHETIC_CAMERAS", camera.c_str(), 1);
    auto bob = std::make_unique<DriverProcess>("bob");
    unsetenv("PALVO_SYNTHETIC_CAMERAS");
    EXPECT_TRUE(bob->Started()) << bob->Transcript();
    bob->Command("ImSetServerAddressAndPort 127.0.0.1 " + std::to_string(m_server->Port("signalling")));
    bob->Command("ImLogin bob bob-pw 1 1 ui-bob false");
    EXPECT_TRUE(bob->WaitPrefix("cb Group.OnGroupReportAllEnd")) << bob->Transcript();
    bob->Command("ImGetUserBaseInfo 5000000102");
    EXPECT_TRUE(bob->WaitPrefix("cb Im.OnImUserBaseInfoReport 20008 5000000102 ")) << bob->Transcript();
    bob->Command("ConfEnter 800");
    EXPECT_TRUE(bob->WaitPrefix("cb Conf.OnConfEnter 20101 800 ")) << bob->Transcript();
    return bob;
  }
};

const QString kWeekly = QStringLiteral("Weekly review 周会");
const QString kDesign = QStringLiteral("Design review");

class ConfTab : public GuiConfSession {
 protected:
  // The chat frame's rows of both views ("PublicView: ...", "SysInfoView: ...").
  static QStringList ChatRows(const QJsonObject& probe) {
    for (const QJsonValue& list : ConfWindow(probe)[QStringLiteral("lists")].toArray()) {
      const QJsonObject listed = list.toObject();
      if (listed[QStringLiteral("class")].toString() != QLatin1String("TConfChatFrame")) continue;
      QStringList rows;
      for (const QJsonValue& row : listed[QStringLiteral("rows")].toArray()) rows << row.toString();
      return rows;
    }
    return {};
  }
  static bool ChatShows(const QJsonObject& probe, const QString& view, const QString& text) {
    for (const QString& row : ChatRows(probe))
      if (row.startsWith(view + QStringLiteral(": ")) && row.contains(text)) return true;
    return false;
  }
};

// Bob's camera comes through the stand-in's video relay.
class ConfMembers : public ConfTab {
 protected:
  std::vector<std::string> ServerRoles() const override {
    std::vector<std::string> roles = ConfTab::ServerRoles();
    roles.push_back("video");
    return roles;
  }
  static bool HasCell(const QJsonObject& probe) {
    for (const QJsonValue& child : ConfWindow(probe)[QStringLiteral("children")].toArray())
      if (child.toString().startsWith(QStringLiteral("TConfVideoFrame"))) return true;
    return false;
  }
  // What the cell of the user's device shows: "video", "picture" (each
  // {width, height}) and "frames" ({painted, 0}); empty without that cell.
  static std::map<QString, std::pair<int, int>> Cell(const QJsonObject& probe, qint64 user) {
    for (const QJsonValue& list : ConfWindow(probe)[QStringLiteral("lists")].toArray()) {
      if (list[QStringLiteral("class")].toString() != QLatin1String("TConfVideoFrame")) continue;
      std::map<QString, std::pair<int, int>> shown;
      bool mine = false;
      for (const QJsonValue& row : list[QStringLiteral("rows")].toArray()) {
        const QString key = row.toString().section(QLatin1Char(' '), 0, 0);
        const QString value = row.toString().section(QLatin1Char(' '), 1);
        if (key == QLatin1String("user")) mine = value.toLongLong() == user;
        if (key == QLatin1String("frames")) shown[key] = {value.toInt(), 0};
        if (key == QLatin1String("video") || key == QLatin1String("picture"))
          shown[key] = {value.section(QLatin1Char('x'), 0, 0).toInt(),
                        value.section(QLatin1Char('x'), 1).toInt()};
      }
      if (mine) return shown;
    }
    return {};
  }
};

}  // namespace e2e
