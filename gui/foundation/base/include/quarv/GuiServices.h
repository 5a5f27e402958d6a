#pragma once

// The one services object of the GUI. The application registers here what
// the foundation needs of the layers above it (the current user, sorting,
// avatars, the contact tree of the picker, row painters, the skin layer's
// seam) and the runners that show things (dialogs, popup menus, message
// boxes, URLs, programs). Tests replace the whole object for their scope
// with TGuiServicesScope and set only the entries they need; an entry left
// empty makes the foundation fall back to its own default.
//
// Later areas add entries of their own without touching this header:
// Provide<I>(instance) registers an interface (window openers, frame
// factories), Get<I>() answers it or null.
//
// The signals tell the application what happens inside the foundation:
// a modal dialog or form starts and ends, a skin was applied.
//
// GUI thread only. Entries are read at the moment they are needed, so a
// replacement takes effect at once.

#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <typeindex>

class QDialog;
class QMenu;
class QPainter;

namespace quarv {

class IUserStatusSource;
class TListUser;
class TManualGuiClock;
class TPersonalSpaceFile;
class TPersonalSpaceFileDrawOptions;
class TPhone;
class TPhoneDrawOptions;
class TQuarvBase;
class TSelUsersTree;
class TSipHistoryRecord;
struct TSelUsersTreeOptions;

// What the skin layer does for widgets that name a skin section. Every
// member may be empty: the seam then falls back to re-polishing the widget
// (the style sheet selects on the section property) and to plain drawing.
struct TSkinHooks {
  // A widget's skin adapter is created with the section, or freed.
  std::function<void(QWidget* widget, const QString& section)> Attach;
  std::function<void(QWidget* widget)> Detach;
  // Rebuilds the widget's skin cache and repaints it.
  std::function<void(QWidget* widget)> Refresh;
  // True while the skin of the form is busy (a change of skin or shape in
  // progress); timers of reminder forms and cards skip a tick meanwhile.
  std::function<bool(const QWidget* form)> IsBusy;
  // Whether the skin in force paints the section.
  std::function<bool(const QString& section)> HasSection;
  // Paints the section's look (0 normal, 1 hot, 2 down, 3 disabled).
  std::function<void(QPainter& painter, const QRectF& rect, const QString& section, int state)> PaintSection;
  // Lets the open popup menus take the skin in force.
  std::function<void()> RefreshPopupMenus;
  // The folder of the skin in force, with a trailing "/".
  std::function<QString()> SkinDirectory;
};

class TGuiServices : public QObject {
  Q_OBJECT

 public:
  TGuiServices();
  ~TGuiServices() override;
  TGuiServices(const TGuiServices&) = delete;
  TGuiServices& operator=(const TGuiServices&) = delete;

  // Every entry of the other object, the typed ones included.
  void CopyEntriesFrom(const TGuiServices& other);

  // ---- the application ----
  // The main form: dialogs centre on its monitor when no form is active.
  QPointer<QWidget> MainForm;
  // The IM main window's class and whether it may be moved now; the
  // movable controls drag any other form always.
  const QMetaObject* MainFormClass = nullptr;
  std::function<bool(QWidget* form)> IsMainFormMovable;
  // Reports an exception the way the application reports unhandled ones
  // (the default logs it).
  std::function<void(const std::exception& error)> HandleException;
  // The performance-test mode: message boxes are not shown, questions
  // answer Yes (off when empty).
  std::function<bool()> IsPerformanceTest;
  // Whether the translator records texts (harvesting) when the Chinese
  // language is chosen; empty: only under a debugger.
  std::function<bool()> HarvestTexts;
  // The name users read in captions and message boxes (the string table's
  // application title); empty: the application's display name.
  std::function<QString()> ApplicationTitle;
  // The user's status list and status changes, for the status menus.
  IUserStatusSource* StatusSource = nullptr;

  // ---- runners (tests replace them so that nothing blocks) ----
  // Runs a prepared dialog or message box; answers QDialog::Accepted or
  // Rejected, or a negative value when it cannot be shown (a message box's
  // answer is the button pressed). Empty: the dialog's own loop.
  std::function<int(QDialog& dialog)> RunDialog;
  // Pops a menu up at a screen point; empty: QMenu::exec.
  std::function<void(QMenu* menu, const QPoint& globalPos)> RunPopupMenu;
  // Opens an address the safety rule allowed; empty: the desktop.
  std::function<bool(const QUrl& url)> OpenUrl;
  // Starts a program detached; empty: QProcess.
  std::function<bool(const QString& program, const QStringList& args, const QString& folder)> StartProcess;

  // ---- the data model ----
  // Me; null before login.
  std::function<TListUser*()> CurrentUser;
  // Sorts users in the contact list's order.
  std::function<void(QList<TListUser*>& users)> SortUsers;
  // Hands users pressed in a list to the application's drag object, which
  // starts a drag once the mouse leaves the threshold.
  std::function<void(QWidget* source, int x, int y, const QList<TListUser*>& users)> DragUsers;
  // The hint of a row's action button (the string tables).
  std::function<QString(int button)> DestObjectButtonHint;
  // Fills a user's 20 x 20 colour avatar; false when the user is unknown.
  std::function<bool(qint64 userId, QImage& avatar)> UserAvatar;
  // My user id, for the call records of the phone list.
  std::function<int64_t()> MyUserId;
  // The contact tree the user picker embeds (the main window's search tree).
  std::function<TSelUsersTree*(QWidget* parent, const TSelUsersTreeOptions& options)> CreateSelUsersTree;
  // Row painters of the data model; without one the lists write the text.
  std::function<void(QPainter& g, const TPhone& phone, TPhoneDrawOptions& options, const QRect& rect,
                     int left, bool hot)>
      PaintPhone;
  std::function<void(QPainter& g, TPersonalSpaceFile& file, TPersonalSpaceFileDrawOptions& options,
                     const QRect& rect, bool hot, int nameColWidth, int sizeColWidth, const QImage& checkBox)>
      PaintPersonalSpaceFile;
  // Fills a personal-space file from a document payload.
  std::function<void(TPersonalSpaceFile& file, const TQuarvBase& doc)> AssignPersonalSpaceFile;
  // The call history in the user database: a save updates the row of the
  // record's id and direction or inserts one (the record takes its id).
  std::function<void(TSipHistoryRecord& record)> SaveSipHistory;
  std::function<void(const TSipHistoryRecord& record)> DeleteSipHistory;
  // The user sender's phone-friend requests.
  std::function<void(const QString& xml)> CreatePhoneFriend;
  std::function<void(int64_t userId, const QString& xml)> UpdatePhoneFriend;

  // ---- skins and pictures ----
  TSkinHooks Skin;
  // The folder of the skin in force as the application keeps it; empty:
  // the skin layer's (Skin.SkinDirectory).
  std::function<QString()> SkinPath;

  // ---- time ----
  // Null in the product: timers run on real time. Tests install a manual
  // clock and advance it (TGuiTimer).
  TManualGuiClock* ManualClock = nullptr;

  // ---- entries of later areas ----
  template <class I>
  void Provide(std::shared_ptr<I> instance) {
    m_typed[std::type_index(typeid(I))] = std::move(instance);
  }
  template <class I>
  I* Get() const {
    const auto it = m_typed.find(std::type_index(typeid(I)));
    return it == m_typed.end() ? nullptr : static_cast<I*>(it->second.get());
  }

 Q_SIGNALS:
  // A modal dialog, box or form starts or ends (the modal bracket).
  void ModalStarted();
  void ModalFinished();
  // A skin was loaded or its colours shifted: self-painted controls
  // rebuild their skin caches.
  void SkinApplied();

 private:
  std::map<std::type_index, std::shared_ptr<void>> m_typed;
};

// The services object in force.
TGuiServices& GuiServices();

// Installs a fresh services object for its lifetime, holding a copy of the
// entries in force, and puts the previous one back at the end (tests).
class TGuiServicesScope {
 public:
  TGuiServicesScope();
  ~TGuiServicesScope();
  TGuiServicesScope(const TGuiServicesScope&) = delete;
  TGuiServicesScope& operator=(const TGuiServicesScope&) = delete;
  TGuiServices& operator*() { return *m_services; }
  TGuiServices* operator->() { return m_services.get(); }

 private:
  std::unique_ptr<TGuiServices> m_services;
  TGuiServices* m_previous;
};

}  // namespace quarv
