/*
 * Builds the settings dialog: category buttons stand over a stack of navigators on the left, and
 * the pages share one area on the right. The first Translate turns the page table into categories
 * and gives each a button and a navigator; a navigator reports each page it creates, which is then
 * loaded. Categories, CategoryButtons, Navigators and m_categoryTexts run in parallel, so one
 * index addresses the same category in all of them. A timer polls the pages to enable Apply.
 * Saving runs through CanApply, which may stop on a wrong page, and then DoApply, which stores the
 * pages and announces the change.
 */
#include "quarv/SystemOptionsFrm.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "quarv/ConfigNavigatorFram.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/IconSet.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoUtils.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinObject.h"
#include "quarv/SysOptionsAutoReplyFram.h"
#include "quarv/SysOptionsBasicHotkeyFram.h"
#include "quarv/SysOptionsBasicNormalFram.h"
#include "quarv/SysOptionsBasicSoundFram.h"
#include "quarv/SysOptionsBasicUpdateFram.h"
#include "quarv/SysOptionsChatNormalFram.h"
#include "quarv/SysOptionsEmailDetectFram.h"
#include "quarv/SysOptionsFileTransFram.h"
#include "quarv/SysOptionsFriendsMgrFram.h"
#include "quarv/SysOptionsMediaFram.h"
#include "quarv/SysOptionsOnlineStatusFram.h"
#include "quarv/SysOptionsReminderFram.h"
#include "quarv/SysOptionsSecureFram.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/UserInfo.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// A starting size: the bar's 176 and the pages' minimum of 521 already make 697, so the contents
// ask for more width than this.
constexpr int kWidth = 646;
constexpr int kHeight = 462;
constexpr int kBarWidth = 176;
// The pages are laid out for this size at least.
constexpr int kPageWidth = 521;
constexpr int kPageHeight = 320;
constexpr int kCategoryHeight = 30;

// The pictures of ilSysOptions, by index; index 3 (the connection page)
// belongs to the login settings and is not registered here.
const char* const kIconNames[TSystemOptionsForm::kIconCount] = {"configure",
                                                                "tools",
                                                                "audio-volume-high",
                                                                "folder-cloud",
                                                                "cloud-download",
                                                                "user-online",
                                                                "view-conversation-balloon",
                                                                "notifications",
                                                                "dialog-messages",
                                                                "document-send",
                                                                "camera-web",
                                                                "view-pim-contacts",
                                                                "document-encrypt",
                                                                "mail-unread"};

// Without a current user the answer is no, so the e-mail page is then not registered.
bool MyEmailDetectPermission() {
  const TUser* me = WindowCtx().Me();
  return me != nullptr && me->PermissionInfo().CanEmailDetect;
}

}  // namespace

TSystemOptionsForm::TSystemOptionsForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("SystemOptionsForm"));
  resize(kWidth, kHeight);

  // The position in kIconNames becomes the image index used in the page table, so a name may not
  // be removed or moved without renumbering: entry 13 there shows "mail-unread".
  for (int i = 0; i < kIconCount; ++i)
    ilSysOptions.Add(TIconSet::Render(QLatin1String(kIconNames[i]), QSize(kIconSize, kIconSize)));
  TPalvofn::LoadFormImageLists(QStringLiteral("TSystemOptionsForm"),
                               {TFormImageList{QStringLiteral("ilSysOptions"), &ilSysOptions}});
  TPalvofn::DumpFormImageLists(QStringLiteral("TSystemOptionsForm"),
                               {TFormImageList{QStringLiteral("ilSysOptions"), &ilSysOptions}});

  auto* client = new QHBoxLayout(pnlBkClient);
  client->setContentsMargins(0, 0, 0, 0);
  client->setSpacing(kClientBorder);

  fbSysOptions = new TMvsPanel(pnlBkClient);
  fbSysOptions->setObjectName(QStringLiteral("fbSysOptions"));
  fbSysOptions->setFixedWidth(kBarWidth);
  skinseam::Attach(fbSysOptions, QStringLiteral("OptionsNavBar"));
  auto* bar = new QVBoxLayout(fbSysOptions);
  bar->setContentsMargins(0, 0, 0, 0);
  bar->setSpacing(1);
  stkNavigators = new QStackedWidget(fbSysOptions);
  stkNavigators->setObjectName(QStringLiteral("stkNavigators"));
  // The stretch gives the navigators the height that the category buttons, inserted above them
  // later, leave over.
  bar->addWidget(stkNavigators, 1);
  client->addWidget(fbSysOptions);

  pnlPages = new TMvsPanel(pnlBkClient);
  pnlPages->setObjectName(QStringLiteral("pnlPages"));
  // One stack serves all categories: each navigator is handed pnlPages, and ActivePage reads the
  // widget this layout shows.
  m_pageStack = new QStackedLayout(pnlPages);
  m_pageStack->setContentsMargins(0, 0, 0, 0);
  // The dialog grows rather than cut a page's texts.
  pnlPages->setMinimumSize(kPageWidth, kPageHeight);
  client->addWidget(pnlPages, 1);

  // Modification is polled rather than signalled. Until Translate has made the navigators, a tick
  // finds nothing modified and leaves Apply disabled.
  tmCheck = new TGuiTimer(this);
  tmCheck->SetInterval(kCheckIntervalMs);
  connect(tmCheck, &TGuiTimer::Timeout, this, &TSystemOptionsForm::UpdateApplyButton);
  tmCheck->Start();

  WindowCtx().Bus().AddListener<TUIIMUserBaseInfoChangedMsg>(
      this, [this](TUIIMUserBaseInfoChangedMsg& msg) { OnUserBaseInfoChanged(msg); });
}

TSystemOptionsForm::~TSystemOptionsForm() = default;

// A null page keeps whatever category and page the form is on. SelectPage searches the navigators,
// so the form must have been through its first Translate by then; a page that was not registered
// changes nothing.
TSystemOptionsForm* TSystemOptionsForm::ShowOptions(const TOptionsFrameClass* page) {
  auto* form = ShowModeless<TSystemOptionsForm>(true, false);
  form->SetButtons(kButtonsOkCancelApply);
  if (page != nullptr) form->SelectPage(page);
  TPalvoFormfn::ShowAndActivate(form);
  return form;
}

std::vector<TSysOptionsPageEntry> TSystemOptionsForm::DefaultPageTable() {
  // Turns a module flag into a condition. The flag is read when the condition is called, not when
  // the table is made.
  const auto module = [](bool TModules::*has) { return [has] { return WindowCtx().Modules().*has; }; };
  // Each row gives category, page class, image index and condition; an empty condition means the
  // page is registered without a test. The first registered row of a category fixes where its
  // button stands, and the row order within it is the order of registration.
  return {
      {0, OptionsFrameClassOf<TSysOptionsBasicNormalFrame>(), 0, {}},
      {0, OptionsFrameClassOf<TSysOptionsBasicHotkeyFrame>(), 1, {}},
      {0, OptionsFrameClassOf<TSysOptionsBasicSoundFrame>(), 2, {}},
      {0, OptionsFrameClassOf<TSysOptionsBasicUpdateFrame>(), 4, module(&TModules::HasUpdate)},
      {1, OptionsFrameClassOf<TSysOptionsOnlineStatusFrame>(), 5, {}},
      {1, OptionsFrameClassOf<TSysOptionsAutoReplyFrame>(), 6, module(&TModules::HasChat)},
      {1, OptionsFrameClassOf<TSysOptionsReminderFrame>(), 7, {}},
      {1, OptionsFrameClassOf<TSysOptionsEmailDetectFrame>(), 13, &MyEmailDetectPermission},
      {2, OptionsFrameClassOf<TSysOptionsChatNormalFrame>(), 8, {}},
      {2, OptionsFrameClassOf<TSysOptionsFileTransFrame>(), 9, module(&TModules::HasFileTrans)},
      {2, OptionsFrameClassOf<TSysOptionsMediaFrame>(), 10,
       [] { return WindowCtx().Modules().HasAudio || WindowCtx().Modules().HasVideo; }},
      {2, OptionsFrameClassOf<TSysOptionsFriendsMgrFrame>(), 11, {}},
      {3, OptionsFrameClassOf<TSysOptionsSecureFrame>(), 12, {}},
  };
}

// Numbers other than 0, 1 and 2 get the security caption. A custom entry with category 7 would
// therefore join the group of category 3, as grouping goes by caption.
QString TSystemOptionsForm::CategoryText(int category) const {
  switch (category) {
    case 0:
      return ResBaseSet.Text();
    case 1:
      return ResStatusAndRemind.Text();
    case 2:
      return ResFriendAndChat.Text();
    default:
      return ResSecureSet.Text();
  }
}

// The first run builds the dialog and later runs only rename what is there, so pages and their
// unsaved input survive a change of language.
void TSystemOptionsForm::Translate() {
  setWindowTitle(QStringLiteral("系统设置"));
  ResBaseSet.SetText(QStringLiteral("基本设置"));
  ResStatusAndRemind.SetText(QStringLiteral("状态和提醒"));
  ResFriendAndChat.SetText(QStringLiteral("好友和聊天"));
  ResSecureSet.SetText(QStringLiteral("安全设置"));
  // Must come after the captions are set and before RegisterPages, which uses the translated
  // captions as keys.
  TBaseDialogForm::Translate();
  if (!m_built) {
    // The category key is the caption translated now.
    m_built = true;
    RegisterPages();
    TPalvofn::BeginUpdate(this);
    // Adding in the order of Categories is what keeps the index of a button and navigator equal to
    // that of its category.
    for (int i = 0; i < Categories.Count(); ++i) {
      AddCategoryItem(Categories.Items(i)->Caption);
      Navigators.last()->SetCategory(Categories.Items(i));
    }
    if (!Navigators.isEmpty()) OpenCategory(0);
    TPalvofn::EndUpdate();
    return;
  }
  // A later language: new button texts, the same categories.
  for (int i = 0; i < CategoryButtons.size(); ++i) {
    // The captions kept in Categories stay in the language of the first run, so the new text is
    // found through the category number saved beside them.
    CategoryButtons[i]->setText(CategoryText(m_categoryTexts.value(i)));
    CategoryButtons[i]->setAccessibleName(CategoryButtons[i]->text());
  }
  for (TConfigNavigatorFrame* navigator : Navigators) {
    navigator->Translate();
    for (int i = 0; i < navigator->GetPageCount(); ++i) {
      TNavBtn* button = navigator->Buttons.Items(i);
      // Button, page class and page share the index i. The title comes from the class because a
      // button can exist before its page does, which is also why GetPage is tested for null.
      button->setText(navigator->Category->FrameClasses.Items(i)->getTitle());
      button->setAccessibleName(button->text());
      if (TBaseOptionsFrame* page = navigator->GetPage(i)) page->Translate();
    }
  }
}

// A table provided as a service replaces the default one entirely. Conditions are tested here, at
// registration, so a module or permission that changes afterwards neither adds nor removes a page.
void TSystemOptionsForm::RegisterPages() {
  const TSysOptionsPageTable* custom = GuiServices().Get<TSysOptionsPageTable>();
  const std::vector<TSysOptionsPageEntry> entries = custom != nullptr ? custom->Entries : DefaultPageTable();
  for (const TSysOptionsPageEntry& entry : entries) {
    if (entry.Condition && !entry.Condition()) continue;
    const QString caption = CategoryText(entry.Category);
    // Has to precede RegisterFrameClass: afterwards the caption would be found and the number of a
    // new category never recorded.
    if (Categories.IndexOfCaption(caption) < 0) m_categoryTexts.append(entry.Category);
    Categories.RegisterFrameClass(caption, entry.ImageIndex, entry.FrameClass);
  }
}

// Takes the count of navigators before the append as the new index n, which the button's click,
// the layout position and both stacks of widgets then rely on.
void TSystemOptionsForm::AddCategoryItem(const QString& caption) {
  const int n = static_cast<int>(Navigators.size());
  auto* button = new QPushButton(caption, fbSysOptions);
  // Unnamed: its text is a published text of the form, not its own.
  button->setAccessibleName(caption);
  button->setCheckable(true);
  // Otherwise the focused button could act as the dialog's default button and take Enter away from
  // OK.
  button->setAutoDefault(false);
  button->setFixedHeight(kCategoryHeight);
  button->setFocusPolicy(Qt::StrongFocus);
  formfn::SetBold(button);
  skinseam::Attach(button, QStringLiteral("OptionsCategoryBtn"));
  button->installEventFilter(this);
  // A click on the open category would uncheck its button; OpenCategory sets the checks anew and
  // so keeps it down.
  connect(button, &QPushButton::clicked, this, [this, n] { OpenCategory(n); });
  auto* bar = static_cast<QVBoxLayout*>(fbSysOptions->layout());
  // The category buttons stand in a column over the navigators.
  bar->insertWidget(n, button);
  CategoryButtons.append(button);

  auto* navigator = CreateFrame<TConfigNavigatorFrame>(stkNavigators, pnlPages, &ilSysOptions);
  navigator->setObjectName(QStringLiteral("TConfigNavigatorFrame%1").arg(n + 10));
  // Loading is tied to creation, so a page shows the stored values from its first display and is
  // not reloaded over the user's input when it is selected again.
  connect(navigator, &TConfigNavigatorFrame::PageCreated, this,
          [](TConfigNavigatorFrame*, TBaseOptionsFrame* page) { page->LoadOptions(); });
  stkNavigators->addWidget(navigator);
  Navigators.append(navigator);
}

// An index out of range is ignored. Callers that choose a page themselves pass activate as false,
// so the navigator does not first activate one of its own choice.
void TSystemOptionsForm::OpenCategory(int index, bool activate) {
  if (index < 0 || index >= Navigators.size()) return;
  m_activeCategory = index;
  for (int i = 0; i < CategoryButtons.size(); ++i) CategoryButtons[i]->setChecked(i == index);
  stkNavigators->setCurrentIndex(index);
  if (activate) Navigators[index]->Activate();
}

// Opens the first category holding the page, with updates held back so that the switch of category
// and page shows as one step.
void TSystemOptionsForm::SelectPage(const TOptionsFrameClass* page) {
  for (int n = 0; n < Navigators.size(); ++n) {
    const int index = Navigators[n]->IndexOfFrameClass(page);
    if (index < 0) continue;
    TPalvofn::BeginUpdate(this);
    OpenCategory(n, false);
    Navigators[n]->SetActivePage(index);
    TPalvofn::EndUpdate();
    return;
  }
}

bool TSystemOptionsForm::AnyPageModified() const {
  for (const TConfigNavigatorFrame* navigator : Navigators) {
    if (navigator->AnyPageModified()) return true;
  }
  return false;
}

// Null while the stack is empty.
TBaseOptionsFrame* TSystemOptionsForm::ActivePage() const {
  return qobject_cast<TBaseOptionsFrame*>(m_pageStack->currentWidget());
}

void TSystemOptionsForm::UpdateApplyButton() { btnApply->setEnabled(AnyPageModified()); }

// Stops at the first navigator that reports wrong input and brings its page forward. Focus is set
// after the message, since the message box would take it away again.
bool TSystemOptionsForm::CanApply() {
  for (int n = 0; n < Navigators.size(); ++n) {
    int pageIndex = -1;
    QWidget* focus = nullptr;
    QString message;
    if (Navigators[n]->CheckPages(pageIndex, focus, message)) continue;
    OpenCategory(n, false);
    Navigators[n]->SetActivePage(pageIndex);
    SkinObject().ShowInfo(this, message);
    if (focus != nullptr) focus->setFocus(Qt::OtherFocusReason);
    return false;
  }
  return true;
}

// Checks nothing itself, so CanApply has to pass first. The pages are saved before the message
// goes out, so its listeners find the new values.
void TSystemOptionsForm::DoApply() {
  for (TConfigNavigatorFrame* navigator : Navigators) navigator->SaveAllPages();
  WindowCtx().SendNewMsg(TUIIMSysOptionsChangedMsg::StaticClassInfo());
  TBaseDialogForm::DoApply();
  UpdateApplyButton();
}

void TSystemOptionsForm::DoClose(TCloseAction& action) {
  // The order matters: a silent close never asks, and an unmodified dialog does not either.
  // Answering no drops the input and closes.
  if (!ClosingSilently && AnyPageModified() && SkinObject().Confirm(this, AppStr().MsgConfirmSaveSettings)) {
    // Yes: saved, unless a page's input is wrong (the dialog stays on it).
    if (!CanApply()) {
      // Returning before the base DoClose keeps the dialog open on the page that CanApply brought
      // up.
      action = caNone;
      return;
    }
    DoApply();
  }
  TBaseDialogForm::DoClose(action);
}

// The arrow keys move between the category buttons; Enter opens one.
bool TSystemOptionsForm::eventFilter(QObject* watched, QEvent* event) {
  auto* button = qobject_cast<QPushButton*>(watched);
  // Widgets other than the category buttons get -1 and go straight to the base class.
  const int index = button != nullptr ? CategoryButtons.indexOf(button) : -1;
  if (index >= 0 && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    int target = -1;
    if (key == Qt::Key_Up || key == Qt::Key_Left) target = index - 1;
    if (key == Qt::Key_Down || key == Qt::Key_Right) target = index + 1;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) target = index;
    // There is no wrap-around: Up on the first button gives -1 and Down on the last of four gives
    // 4, both outside the range.
    if (target >= 0 && target < CategoryButtons.size()) {
      CategoryButtons[target]->setFocus(Qt::TabFocusReason);
      OpenCategory(target);
      return true;
    }
    // An arrow at either end is swallowed, or the default handling would move the focus to some
    // other widget.
    if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right) return true;
  }
  return TBaseDialogForm::eventFilter(watched, event);
}

// My e-mail detection permission withdrawn while its page is registered:
// a notice, the dialogs this one owns closed, and this one closed without
// the save question.
void TSystemOptionsForm::OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg) {
  if (msg.UserID != WindowCtx().MyUserID() || MyEmailDetectPermission()) return;
  // This dialog is left alone when the page was never offered, for instance because the permission
  // was already missing when it was built.
  if (!Categories.HasFrameClass(OptionsFrameClassOf<TSysOptionsEmailDetectFrame>())) return;
  if (TFormOpeners* openers = GuiServices().Get<TFormOpeners>();
      openers != nullptr && openers->ShowSimpleText)
    openers->ShowSimpleText(ImStr().CanEmailDetectDisabledByAdmin);
  WindowCtx().SendOwnerComponentDestroying(this);
  // Queued, so the form closes after the bus has finished delivering this message. With the form
  // as context, the call is dropped if the form is destroyed first.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Set right before close, because DoClose reads it to skip the question.
        ClosingSilently = true;
        close();
      },
      Qt::QueuedConnection);
}

QUARV_REGISTER_FORM_CLASS(TSystemOptionsForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TSystemOptionsForm>(owner); });

}  // namespace quarv
