#pragma once

// The system options dialog: the user's settings in pages, grouped into
// four categories. The categories stand as a column of buttons over a
// stacked area that shows the open category's navigator; the chosen page
// fills the area to the right. The dialog is modeless and exists once; it
// writes no settings file itself: Apply saves every page that was made
// into the stored settings and sends TUIIMSysOptionsChangedMsg, whose
// listeners save and apply them. Closing with unsaved changes asks first.
//
// The page table is an entry of the services object (TSysOptionsPageTable)
// so that tests can register pages of their own; without one the built-in
// table of the thirteen pages holds.
//
// GUI thread only.

#include <QList>
#include <functional>
#include <vector>

#include "quarv/BaseDialogFrm.h"
#include "quarv/BaseOptionsFram.h"
#include "quarv/FormOpeners.h"
#include "quarv/ImageList.h"
#include "quarv/PublishedText.h"

class QStackedLayout;
class QStackedWidget;

namespace quarv {

class TConfigNavigatorFrame;
class TUIIMUserBaseInfoChangedMsg;

// One row of the page table: the category (0 basic settings, 1 status and
// reminders, 2 contacts and chat, 3 security), the page class, its icon in
// ilSysOptions and the condition under which it is registered (none: always).
struct TSysOptionsPageEntry {
  int Category = 0;
  const TOptionsFrameClass* FrameClass = nullptr;
  int ImageIndex = 0;
  std::function<bool()> Condition;
};

struct TSysOptionsPageTable {
  std::vector<TSysOptionsPageEntry> Entries;
};

// The page class the openers registry's page names; null for the first page.
const TOptionsFrameClass* SysOptionsPageClass(TSysOptionsPage page);

class TSystemOptionsForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  static constexpr int kCheckIntervalMs = 300;
  static constexpr int kIconCount = 14;
  static constexpr int kIconSize = 24;

  explicit TSystemOptionsForm(QWidget* owner = nullptr);
  ~TSystemOptionsForm() override;

  // The open dialog or a new one, at the page when one is given (a page
  // that is not registered selects nothing), shown and activated.
  static TSystemOptionsForm* ShowOptions(const TOptionsFrameClass* page = nullptr);
  // The built-in table: the thirteen pages with their conditions (modules,
  // my e-mail detection permission).
  static std::vector<TSysOptionsPageEntry> DefaultPageTable();

  void Translate() override;
  bool CanApply() override;
  void DoApply() override;

  void SelectPage(const TOptionsFrameClass* page);
  // Opens the category: its button down, its navigator in front; with
  // activate, its selected (else first) page shown.
  void OpenCategory(int index, bool activate = true);
  int ActiveCategory() const { return m_activeCategory; }
  bool AnyPageModified() const;
  // The page in front; null before any.
  TBaseOptionsFrame* ActivePage() const;
  // Enables Apply exactly when a made page reports a change (the check
  // timer's work).
  void UpdateApplyButton();

  TOptionsFrameClassCategoryMgr Categories;
  QList<TConfigNavigatorFrame*> Navigators;
  // Close without the save question, dropping unsaved changes.
  bool ClosingSilently = false;

  TMvsPanel* fbSysOptions;
  QList<QPushButton*> CategoryButtons;
  QStackedWidget* stkNavigators;
  TMvsPanel* pnlPages;
  TImageList ilSysOptions{kIconSize, kIconSize};
  TGuiTimer* tmCheck;

  QUARV_PUBLISHED_TEXT(ResBaseSet, QStringLiteral("基本设置"));
  QUARV_PUBLISHED_TEXT(ResStatusAndRemind, QStringLiteral("状态和提醒"));
  QUARV_PUBLISHED_TEXT(ResFriendAndChat, QStringLiteral("好友和聊天"));
  QUARV_PUBLISHED_TEXT(ResSecureSet, QStringLiteral("安全设置"));

 protected:
  void DoClose(TCloseAction& action) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString CategoryText(int category) const;
  void RegisterPages();
  void AddCategoryItem(const QString& caption);
  void OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg);

  bool m_built = false;
  int m_activeCategory = -1;
  // The category text (0 to 3) each category was registered under.
  QList<int> m_categoryTexts;
  QStackedLayout* m_pageStack = nullptr;
};

}  // namespace quarv
