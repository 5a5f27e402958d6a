/*
 * Builds the find window and switches between its two search pages. ShowSearch finds or makes the
 * window, and SelectPage does the switching for it, for the constructor and for the top bar's
 * buttons. m_page is 0 until the first switch and then holds the page shown; pages once made are
 * kept hidden, with their keyword and results, until the window goes.
 */
#include "quarv/IMSearchFrm.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "quarv/FormClassRegistry.h"
#include "quarv/IconSet.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoUtils.h"
#include "quarv/SearchCrowdFram.h"
#include "quarv/SearchUserFram.h"
#include "quarv/SkinHooks.h"

namespace quarv {

// Names of this file alone (the library is compiled in batches).
namespace findform {

// pilSearch by index: the user button up and down, the crowd button up and down.
const char* const kPictures[] = {"im-user", "im-user down", "system-users", "system-users down"};
constexpr int kButtonWidth = 120;

}  // namespace findform

// The pictures must be loaded before SelectPage runs at the end, since it takes the button icons
// from pilSearch.
TIMSearchForm::TIMSearchForm(QWidget* owner) : TBaseForm(owner) {
  setObjectName(QStringLiteral("IMSearchForm"));
  resize(kWidth, kHeight);
  for (const char* picture : findform::kPictures)
    pilSearch.Add(TIconSet::Render(QLatin1String(picture), QSize(kPictureSize, kPictureSize)));
  // A strip in the shipped pictures replaces them.
  TPalvofn::LoadFormImageLists(QStringLiteral("TIMSearchForm"),
                               {TFormImageList{QStringLiteral("pilSearch"), &pilSearch}});

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  pnlButtons = new QWidget(this);
  pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
  pnlButtons->setFixedHeight(kButtonBarHeight);
  pnlButtons->setAttribute(Qt::WA_StyledBackground);
  skinseam::Attach(pnlButtons, QStringLiteral("IMTABPAGEPANEL"));
  btnSearchUser = new QToolButton(pnlButtons);
  btnSearchUser->setObjectName(QStringLiteral("btnSearchUser"));
  btnSearchCrowd = new QToolButton(pnlButtons);
  btnSearchCrowd->setObjectName(QStringLiteral("btnSearchCrowd"));
  auto* buttons = new QHBoxLayout(pnlButtons);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(0);
  // The group is exclusive by default, so a click on the button already down leaves it down,
  // although SelectPage then returns without doing anything.
  auto* group = new QButtonGroup(this);
  for (QToolButton* button : {btnSearchUser, btnSearchCrowd}) {
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(kPictureSize, kPictureSize));
    button->setFixedSize(findform::kButtonWidth, kButtonBarHeight);
    skinseam::Attach(button, QStringLiteral("IMTABPAGEBTN"));
    group->addButton(button);
    buttons->addWidget(button);
  }
  buttons->addStretch(1);
  layout->addWidget(pnlButtons);
  pnlPages = new QWidget(this);
  pnlPages->setObjectName(QStringLiteral("pnlPages"));
  auto* pages = new QVBoxLayout(pnlPages);
  pages->setContentsMargins(0, 0, 0, 0);
  // Takes the height the bar leaves: 539 - 32 = 507 at the starting size, as the layout has no
  // margins or spacing.
  layout->addWidget(pnlPages, 1);

  connect(btnSearchUser, &QToolButton::clicked, this, [this] { SelectPage(kUserPage); });
  connect(btnSearchCrowd, &QToolButton::clicked, this, [this] { SelectPage(kCrowdPage); });
  // m_page is still 0, so this call isn't taken for a repeat. The user page therefore exists from
  // here on, also in a window that is opened for the crowds.
  SelectPage(kUserPage);
}

TIMSearchForm::~TIMSearchForm() = default;

TIMSearchForm* TIMSearchForm::FindSearchForm() { return TQuarvVclfn::FindForm<TIMSearchForm>(); }

// Only a new window is centred, and before it is shown, so that it doesn't jump; one already open
// stays where the user put it.
TIMSearchForm* TIMSearchForm::ShowSearch(QScreen* monitor, int page) {
  TIMSearchForm* form = FindSearchForm();
  if (form == nullptr) {
    form = CreateForm<TIMSearchForm>(nullptr);
    TPalvoFormfn::CenterForm(form, monitor);
    form->show();
  }
  form->SelectPage(page);
  TPalvoFormfn::ShowAndActivate(form);
  // Asked again for its page: the user is about to type a keyword.
  TBaseSearchFrame* shown =
      form->Page() == kCrowdPage ? static_cast<TBaseSearchFrame*>(form->CrowdFrame()) : form->UserFrame();
  // SelectPage returns early when the page is already shown and then leaves the focus alone, so it
  // is set here as well.
  shown->edtKeyword->setFocus();
  return form;
}

void TIMSearchForm::Translate() {
  setWindowTitle(QStringLiteral("查找"));
  btnSearchUser->setText(QStringLiteral("找人"));
  btnSearchCrowd->setText(QStringLiteral("找群"));
  TBaseForm::Translate();
  // Comes after the base call so that the names match the texts the buttons end up with.
  for (QToolButton* button : {btnSearchUser, btnSearchCrowd}) button->setAccessibleName(button->text());
}

void TIMSearchForm::SelectPage(int page) {
  // Any other number means the user page, so 0 or 7 becomes 1. This comes before the comparison,
  // so such a number does nothing while the users are shown.
  page = page == kCrowdPage ? kCrowdPage : kUserPage;
  if (page == m_page) return;
  // Painting is held back until both pages and buttons are in their new state, so no half-switched
  // window appears. It has to be turned on again below.
  setUpdatesEnabled(false);
  const bool users = page == kUserPage;
  if (users && m_userFrame == nullptr) {
    m_userFrame = CreateFrame<TSearchUserFrame>(pnlPages);
    // Hidden before it joins the layout, so that it isn't shown beside the other page; setVisible
    // below brings it up.
    m_userFrame->hide();
    pnlPages->layout()->addWidget(m_userFrame);
  }
  if (!users && m_crowdFrame == nullptr) {
    m_crowdFrame = CreateFrame<TSearchCrowdFrame>(pnlPages);
    m_crowdFrame->hide();
    pnlPages->layout()->addWidget(m_crowdFrame);
  }
  m_page = page;
  // Set by code as well, since a switch from ShowSearch or the constructor comes without a click.
  btnSearchUser->setChecked(users);
  btnSearchUser->setIcon(pilSearch.GetIcon(users ? 1 : 0));
  btnSearchCrowd->setChecked(!users);
  // The button of the shown page gets its down picture: 1 and 2 while the users show, 0 and 3
  // while the crowds do.
  btnSearchCrowd->setIcon(pilSearch.GetIcon(users ? 2 : 3));
  // The page not yet asked for may still be null, so each is tested.
  if (m_userFrame != nullptr) m_userFrame->setVisible(users);
  if (m_crowdFrame != nullptr) m_crowdFrame->setVisible(!users);
  setUpdatesEnabled(true);
  TBaseSearchFrame* shown = users ? static_cast<TBaseSearchFrame*>(m_userFrame) : m_crowdFrame;
  shown->edtKeyword->setFocus();
}

void TIMSearchForm::DoClose(TCloseAction& action) {
  // Makes closing destroy the window instead of hiding it, so the next ShowSearch starts afresh
  // with no keyword or results kept.
  action = caFree;
  TBaseForm::DoClose(action);
}

void TIMSearchForm::keyPressEvent(QKeyEvent* event) {
  // Only the bare key closes; Escape with Shift or another modifier goes on to the base class. The
  // return right after Close keeps this method from using a window that is going away.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    Close();
    return;
  }
  TBaseForm::keyPressEvent(event);
}

// Gives the registry a way to make the window under a given owner; ShowSearch makes its own
// without one.
QUARV_REGISTER_FORM_CLASS(TIMSearchForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TIMSearchForm>(owner); });

}  // namespace quarv
