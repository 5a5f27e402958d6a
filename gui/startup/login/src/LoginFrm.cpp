#include "quarv/LoginFrm.h"

#include <QCoreApplication>

namespace quarv {

namespace {
bool g_commandLineSet = false;
QStringList g_commandLine;
}  // namespace

TLoginForm* TLoginForm::s_instance = nullptr;

TLoginForm* TLoginForm::Execute(QWidget* owner, bool autoLogin, bool, bool show, TCloseHandler onClose,
                                TResultHandler) {
  if (s_instance == nullptr) {
    s_instance = CreateForm<TLoginForm>(owner, autoLogin);
    if (onClose) s_instance->OnClose.Set(s_instance, std::move(onClose));
  }
  if (show) s_instance->show();
  return s_instance;
}

TLoginForm* TLoginForm::Instance() { return s_instance; }

void TLoginForm::SetCommandLine(const QStringList& args) {
  g_commandLineSet = true;
  g_commandLine = args;
}

QStringList TLoginForm::CommandLine() {
  if (g_commandLineSet) return g_commandLine;
  return QCoreApplication::arguments().mid(1);
}

TLoginForm::TLoginForm(QWidget* owner, bool) : TBaseForm(owner) { setObjectName(QStringLiteral("LoginForm")); }

TLoginForm::~TLoginForm() {
  if (s_instance == this) s_instance = nullptr;
}

}  // namespace quarv
