/*
 * Keeps the table of entries that the GUI reaches through GuiServices(), behind one process-wide
 * pointer. The first call creates the process's own object; a TGuiServicesScope puts a copy in its
 * place for its own lifetime. Scopes must end in the reverse order of their creation, since each
 * puts back the pointer it found.
 */
#include "quarv/GuiServices.h"

namespace quarv {

namespace {

TGuiServices*& Current() {
  static TGuiServices* current = nullptr;
  return current;
}

}  // namespace

TGuiServices::TGuiServices() = default;
TGuiServices::~TGuiServices() = default;

// Copies entry by entry: a field left out here would start a new scope with its default instead of
// the outer value.
void TGuiServices::CopyEntriesFrom(const TGuiServices& other) {
  MainForm = other.MainForm;
  MainFormClass = other.MainFormClass;
  IsMainFormMovable = other.IsMainFormMovable;
  HandleException = other.HandleException;
  IsPerformanceTest = other.IsPerformanceTest;
  HarvestTexts = other.HarvestTexts;
  ApplicationTitle = other.ApplicationTitle;
  StatusSource = other.StatusSource;
  RunDialog = other.RunDialog;
  RunPopupMenu = other.RunPopupMenu;
  OpenUrl = other.OpenUrl;
  StartProcess = other.StartProcess;
  CurrentUser = other.CurrentUser;
  SortUsers = other.SortUsers;
  DragUsers = other.DragUsers;
  DestObjectButtonHint = other.DestObjectButtonHint;
  UserAvatar = other.UserAvatar;
  MyUserId = other.MyUserId;
  CreateSelUsersTree = other.CreateSelUsersTree;
  PaintPhone = other.PaintPhone;
  PaintPersonalSpaceFile = other.PaintPersonalSpaceFile;
  AssignPersonalSpaceFile = other.AssignPersonalSpaceFile;
  SaveSipHistory = other.SaveSipHistory;
  DeleteSipHistory = other.DeleteSipHistory;
  CreatePhoneFriend = other.CreatePhoneFriend;
  UpdatePhoneFriend = other.UpdatePhoneFriend;
  Skin = other.Skin;
  SkinPath = other.SkinPath;
  ManualClock = other.ManualClock;
  m_typed = other.m_typed;
}

TGuiServices& GuiServices() {
  if (!Current()) {
    // The process's own object lives until exit; nothing heavy is in it.
    static TGuiServices* const process = new TGuiServices;
    Current() = process;
  }
  return *Current();
}

// m_previous is taken through GuiServices(), not Current(), so that there is an object to copy
// from and to return to even when nothing has asked for the services before.
TGuiServicesScope::TGuiServicesScope()
    : m_services(std::make_unique<TGuiServices>()), m_previous(&GuiServices()) {
  m_services->CopyEntriesFrom(*m_previous);
  Current() = m_services.get();
}

TGuiServicesScope::~TGuiServicesScope() { Current() = m_previous; }

}  // namespace quarv
