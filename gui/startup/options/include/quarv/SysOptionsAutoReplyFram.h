#pragma once

// The automatic and quick reply page: the replies sent while away, busy or
// not to be disturbed (one of them the default), and the quick replies of
// the chat window, edited on working copies until Apply.
//
// GUI thread only.

#include <memory>

#include "quarv/BaseOptionsFram.h"
#include "quarv/PublishedText.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace quarv {

class TQuarvStrList;

class TSysOptionsAutoReplyFrame : public TBaseOptionsFrame {
  Q_OBJECT

 public:
  explicit TSysOptionsAutoReplyFrame(QWidget* owner = nullptr);
  ~TSysOptionsAutoReplyFrame() override;

  static QString GetTitle();
  void Translate() override;
  void LoadOptions() override;
  void SaveOptions() override;
  bool IsModified() const override;

  // The list operations behind the buttons (the Add and Edit buttons ask
  // the editors for the text first). Adding and deleting keep the default
  // inside the list: the first reply of an empty list becomes the default,
  // deleting the last leaves none (-1); the index is not shifted when a
  // reply before it goes.
  void AddAutoReply(const QString& text);
  void DeleteAutoReply(int index);
  void SetDefaultAutoReply(int index);

  void btnAddAutoReplyClick();
  void btnEditAutoReplyClick();
  void btnDeleteAutoReplyClick();
  void btnDefaultAutoReplyClick();
  void btnAddFastReplyClick();
  void btnEditFastReplyClick();
  void btnDeleteFastReplyClick();

  const TQuarvStrList& AutoReplies() const { return *m_autoReplies; }
  const TQuarvStrList& FastReplies() const { return *m_fastReplies; }
  int DefaultIndex() const { return m_defaultIndex; }

  QGroupBox* gbxAutoReply;
  QCheckBox* cbAutoReplyChecked;
  QListWidget* lvAutoReply;
  QPushButton* btnAddAutoReply;
  QPushButton* btnEditAutoReply;
  QPushButton* btnDeleteAutoReply;
  QPushButton* btnDefaultAutoReply;
  QGroupBox* gbxFastReply;
  QLabel* lblFastReply;
  QListWidget* lvFastReply;
  QPushButton* btnAddFastReply;
  QPushButton* btnEditFastReply;
  QPushButton* btnDeleteFastReply;

  QUARV_PUBLISHED_TEXT(ResDefault, QStringLiteral("[默认]"));

 private:
  void ClampDefault();
  void RefreshAutoReplies();
  void RefreshFastReplies();
  void RefreshButtons();

  std::unique_ptr<TQuarvStrList> m_autoReplies;
  std::unique_ptr<TQuarvStrList> m_fastReplies;
  int m_defaultIndex = -1;
};

}  // namespace quarv
