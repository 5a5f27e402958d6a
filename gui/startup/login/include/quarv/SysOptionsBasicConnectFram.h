#pragma once

// The connection page: the login server's address (with the history of
// addresses used before, most recent first) and port. The proxy group is
// built but never shown: the configuration answers no proxy.
//
// GUI thread only.

#include "quarv/BaseOptionsFram.h"
#include "quarv/PublishedText.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace quarv {

class TSysOptionsBasicConnectFrame : public TBaseOptionsFrame {
  Q_OBJECT

 public:
  // The longest server address and port the page takes.
  static constexpr int kMaxAddressLength = 100;
  static constexpr int kMaxPortLength = 10;

  explicit TSysOptionsBasicConnectFrame(QWidget* owner = nullptr);
  ~TSysOptionsBasicConnectFrame() override;

  static QString GetTitle();
  void Translate() override;
  void LoadOptions() override;
  void SaveOptions() override;
  bool CheckOptions(QWidget*& focusControl, QString& message) override;

  // The history text without blank lines, the address moved (or added) to
  // the top.
  static QString HistoryWithFirst(const QString& history, const QString& address);
  // The history's lines without blank ones.
  static QStringList HistoryLines(const QString& history);

  QGroupBox* gbxServer;
  QLabel* lblServAddr;
  QComboBox* cbxServAddr;
  QLabel* lblServPort;
  QLineEdit* edtServPort;
  QGroupBox* gbxProxy;
  QComboBox* cbxProxyType;
  QLineEdit* edtProxyServer;
  QLineEdit* edtProxyPort;
  QLineEdit* edtProxyUser;
  QLineEdit* edtProxyPassword;
  QLineEdit* edtProxyDomain;

  QUARV_PUBLISHED_TEXT(ResServerAddressEmpty, QStringLiteral("服务器地址不能为空。"));
  QUARV_PUBLISHED_TEXT(ResPortOnlyInteger, QStringLiteral("端口号只能为整数。"));
  QUARV_PUBLISHED_TEXT(ResProxyNone, QStringLiteral("不使用代理"));
  QUARV_PUBLISHED_TEXT(ResProxyHTTP, QStringLiteral("HTTP 代理"));
  QUARV_PUBLISHED_TEXT(ResTestProxyResultTitle, QStringLiteral("代理测试结果"));
  QUARV_PUBLISHED_TEXT(ResTestProxySuccess, QStringLiteral("连接代理服务器成功。"));
  QUARV_PUBLISHED_TEXT(ResTestProxyFailure, QStringLiteral("无法连接到代理服务器。"));
};

}  // namespace quarv
