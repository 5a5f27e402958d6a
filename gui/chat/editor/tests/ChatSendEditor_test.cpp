// The send editor offscreen: the limits while typing, composing and
// pasting; what a paste makes of rich text, bitmaps and files; that the
// clipboard stays as it was; one font for all text; keyboard, menu,
// translation, skins and the screenshots.

#include "quarv/ChatSendEditor.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include "ChatTest.h"
#include "quarv/FaceList.h"
#include "quarv/PalvoConsts.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/RVStyleEx.h"

namespace quarv::chattest {
namespace editortest {

// The clipboard's formats and their bytes, to see that a paste left it alone.
QStringList ClipboardSnapshot() {
  QStringList snapshot;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr) return snapshot;
  for (const QString& format : data->formats())
    snapshot << format + QLatin1Char('=') + QString::fromLatin1(data->data(format).toHex());
  return snapshot;
}

QString Text(const TChatSendEditor& editor) {
  QString text = editor.toPlainText();
  text.remove(QChar::ObjectReplacementCharacter);
  return text;
}

class ChatSendEditorTest : public ChatTest {
 protected:
  static void Fill(TChatSendEditor& editor, int characters) {
    editor.AddTextLines(QString(characters, QLatin1Char('a')));
    editor.moveCursor(QTextCursor::End);
  }

  static int TextCount(const TChatSendEditor& editor) {
    int text = 0;
    int pictures = 0;
    editor.GetTextCounts(text, pictures);
    return text;
  }
  static int PictureCount(const TChatSendEditor& editor) {
    int text = 0;
    int pictures = 0;
    editor.GetTextCounts(text, pictures);
    return pictures;
  }

  static void Commit(TChatSendEditor& editor, const QString& text) {
    QInputMethodEvent event(QStringLiteral("pre"), {});
    QCoreApplication::sendEvent(&editor, &event);
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(&editor, &commit);
  }

  // Puts data on the clipboard and pastes it by keyboard; answers whether
  // the clipboard was left as it was.
  bool PasteByKeyboard(TChatSendEditor& editor, QMimeData* data) {
    if (data != nullptr) QGuiApplication::clipboard()->setMimeData(data);
    const QStringList before = ClipboardSnapshot();
    editor.setFocus();
    QTest::keyClick(&editor, Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::processEvents();
    return ClipboardSnapshot() == before;
  }

  // An editor's content of text and pictures, copied by keyboard: each
  // "P" of the pattern a picture, anything else text.
  void CopyContent(const QString& pattern) {
    TChatSendEditor* source = NewEditor();
    for (const QChar c : pattern) {
      if (c == QLatin1Char('P')) {
        source->InsertGraphic(SolidGraphic(QSize(24, 24), Qt::darkCyan));
      } else {
        source->textCursor().insertText(QString(c));
      }
    }
    source->setFocus();
    QTest::keyClick(source, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(source, Qt::Key_C, Qt::ControlModifier);
  }
};

// Typing and an input method keep the text limit; backspace and pictures
// are not held by it.
TEST_F(ChatSendEditorTest, TypingAndComposingKeepTheTextLimit) {
  struct Case {
    const char* name;
    int before;
    std::function<void(TChatSendEditor&)> act;
    int text;
    int pictures;
  };
  const std::vector<Case> cases = {
      {"one more character fits", 2047, [](TChatSendEditor& e) { QTest::keyClick(&e, Qt::Key_B); }, 2048, 0},
      {"the next one is dropped", 2048, [](TChatSendEditor& e) { QTest::keyClick(&e, Qt::Key_B); }, 2048, 0},
      {"a tab counts as a character", 2048, [](TChatSendEditor& e) { QTest::keyClick(&e, Qt::Key_Tab); },
       2048, 0},
      {"backspace still works", 2048, [](TChatSendEditor& e) { QTest::keyClick(&e, Qt::Key_Backspace); },
       2047, 0},
      {"a picture can still go in", 2048,
       [](TChatSendEditor& e) { e.InsertGraphic(SolidGraphic(QSize(10, 10), Qt::red)); }, 2048, 1},
      {"a commit past the limit goes whole", 2045,
       [](TChatSendEditor& e) { Commit(e, QStringLiteral("abcde")); }, 2045, 0},
      {"a commit that fits goes in", 2045, [](TChatSendEditor& e) { Commit(e, QStringLiteral("abc")); }, 2048,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TChatSendEditor* editor = NewEditor();
    Fill(*editor, c.before);
    editor->setFocus();
    c.act(*editor);
    EXPECT_EQ(TextCount(*editor), c.text);
    EXPECT_EQ(PictureCount(*editor), c.pictures);
  }
  // Under a debugger the limit is the small one; the editor keeps whatever it is given.
  EXPECT_EQ(TChatSendEditor().MaxTextLength(), TQuarvSysfn::InDebugger() ? 200 : 2048);
}

// A paste is cut to the limits, shows the picture message only when no
// picture fits at all, and never changes the clipboard.
TEST_F(ChatSendEditorTest, PasteKeepsTheLimitsAndTheClipboard) {
  const QString tooMany = WideFormat(AppStr().MsgPicCountTooManyFmt, 10);
  struct Case {
    const char* name;
    int beforeText;
    int beforePictures;
    std::function<QMimeData*()> data;  // null: what the test copied last
    QString copied;                    // the pattern copied from another editor first
    int text;
    int pictures;
    QStringList boxes;
  };
  const auto plain = [](int characters) {
    return [characters] {
      auto* data = new QMimeData();
      data->setText(QString(characters, QLatin1Char('x')));
      return data;
    };
  };
  const std::vector<Case> cases = {
      {"3000 characters keep 2048", 0, 0, plain(3000), QString(), 2048, 0, {}},
      {"nothing goes into a full editor", 2048, 0, plain(5), QString(), 0, 0, {}},
      {"four pictures onto eight keep two and the text before the third",
       0,
       8,
       nullptr,
       QStringLiteral("aPbPcPdPe"),
       3,
       10,
       {}},
      {"onto ten nothing changes and the message shows",
       0,
       10,
       nullptr,
       QStringLiteral("aPbPcPdPe"),
       0,
       10,
       {tooMany}},
      {"a bitmap is a picture",
       0,
       0,
       [] {
         auto* data = new QMimeData();
         data->setImageData(BandImage(QSize(60, 40), Qt::white, Qt::blue));
         return data;
       },
       QString(),
       0,
       1,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    if (!c.copied.isEmpty()) CopyContent(c.copied);
    TChatSendEditor* editor = NewEditor();
    for (int i = 0; i < c.beforePictures; ++i) editor->InsertGraphic(SolidGraphic(QSize(8, 8), Qt::green));
    if (c.beforeText > 0) Fill(*editor, c.beforeText);
    EXPECT_TRUE(PasteByKeyboard(*editor, c.data ? c.data() : nullptr)) << "the clipboard changed";
    EXPECT_EQ(TextCount(*editor), c.text + c.beforeText);
    EXPECT_EQ(PictureCount(*editor), c.pictures);
    EXPECT_EQ(boxes, c.boxes);
  }
}

// The text before the third picture is what four pictures onto eight keep.
TEST_F(ChatSendEditorTest, APasteCutAtThePictureLimitKeepsWhatComesBefore) {
  CopyContent(QStringLiteral("aPbPcPd"));
  TChatSendEditor* editor = NewEditor();
  for (int i = 0; i < 8; ++i) editor->InsertGraphic(SolidGraphic(QSize(8, 8), Qt::green));
  ASSERT_TRUE(PasteByKeyboard(*editor, nullptr));
  EXPECT_EQ(Text(*editor), QStringLiteral("abc"));
  TChatData chatData;
  editor->GetChatData(chatData);
  QStringList kinds;
  for (const QString& line : ItemLines(chatData)) kinds << line.section(QLatin1Char(' '), 0, 0);
  EXPECT_EQ(kinds.mid(8), (QStringList{QStringLiteral("TTextChatItem"), QStringLiteral("TPictureChatItem"),
                                       QStringLiteral("TTextChatItem"), QStringLiteral("TPictureChatItem"),
                                       QStringLiteral("TTextChatItem")}));
}

// Rich text and HTML paste as their plain text in the editor's own font.
TEST_F(ChatSendEditorTest, RichTextPastesAsPlainTextInTheCurrentFont) {
  TChatSendEditor* editor = NewEditor();
  auto* data = new QMimeData();
  data->setHtml(
      QStringLiteral("<p><b style=\"font-family:Serif;font-size:30pt;color:#ff0000\">Bold</b> "
                     "<i>words</i></p><p>next</p>"));
  data->setText(QStringLiteral("Bold words\nnext"));
  data->setData(QStringLiteral("text/rtf"), QByteArrayLiteral("{\\rtf1 {\\b Bold} words}"));
  ASSERT_TRUE(PasteByKeyboard(*editor, data));
  EXPECT_EQ(editor->toPlainText(), QStringLiteral("Bold words\nnext"));
  const int styleNo = RVStyleEx().TextStyleOfFont(editor->CurrTextFont());
  for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      EXPECT_EQ(TRVStyleEx::StyleNoOf(format), styleNo) << it.fragment().text().toStdString();
      EXPECT_NE(format.fontWeight(), QFont::Bold);
      EXPECT_FALSE(format.fontItalic());
    }
  }
}

// Files go to the window when it takes them, and are never pasted as content.
TEST_F(ChatSendEditorTest, PastedFilesReachPasteFilesOnlyWhenAllowed) {
  QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("report.txt"));
  QFile(file).open(QIODevice::WriteOnly);
  for (const bool allowed : {true, false}) {
    SCOPED_TRACE(allowed ? "allowed" : "not allowed");
    TChatSendEditor* editor = NewEditor();
    editor->CanPasteFiles = allowed;
    QStringList pasted;
    QObject::connect(editor, &TChatSendEditor::PasteFiles, editor,
                     [&](const QStringList& files) { pasted = files; });
    auto* data = new QMimeData();
    data->setUrls({QUrl::fromLocalFile(file)});
    EXPECT_TRUE(PasteByKeyboard(*editor, data));
    EXPECT_EQ(pasted, allowed ? QStringList{file} : QStringList());
    EXPECT_TRUE(editor->IsEmpty());
  }
}

// A drop of files leaves them for the window (GetDroppedFiles) and inserts
// nothing; a drop of text inserts it and forgets the files of the last one.
TEST_F(ChatSendEditorTest, DroppedFilesAreTheWindowsAndTextGoesIn) {
  QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("photo.png"));
  QFile(file).open(QIODevice::WriteOnly);
  TChatSendEditor* editor = NewEditor();
  const auto drop = [&](QMimeData& data) {
    const QPointF at(20, 20);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(editor->viewport(), &enter);
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(editor->viewport(), &dropped);
  };
  QStringList told;
  QObject receiver;
  QObject::connect(editor, &TChatSendEditor::FilesDropped, &receiver,
                   [&](const QStringList& files) { told << files; });
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(file), QUrl(QStringLiteral("https://palvo.example/x"))});
  drop(files);
  QStringList dropped;
  EXPECT_TRUE(editor->GetDroppedFiles(dropped));
  EXPECT_EQ(dropped, QStringList{file});
  EXPECT_EQ(told, QStringList{file});
  EXPECT_TRUE(editor->IsEmpty());

  QMimeData text;
  text.setText(QStringLiteral("dropped words"));
  drop(text);
  EXPECT_FALSE(editor->GetDroppedFiles(dropped));
  EXPECT_EQ(editor->toPlainText(), QStringLiteral("dropped words"));
}

// An exception of the program raised while the editor handles an event
// (here by the menu runner) is logged and stops in the editor.
TEST_F(ChatSendEditorTest, AnExceptionInAHandlerStopsInTheEditor) {
  TChatSendEditor* editor = NewEditor();
  int failed = 0;
  QObject receiver;
  QObject::connect(editor, &TChatSendEditor::EventFailed, &receiver, [&] { ++failed; });
  m_services->RunPopupMenu = [](QMenu*, const QPoint&) { throw EAssertionFailed(QStringLiteral("no menu")); };
  QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(0, 0), editor->mapToGlobal(QPoint(0, 0)));
  QCoreApplication::sendEvent(editor, &menu);
  EXPECT_EQ(failed, 1);
  editor->setFocus();
  QTest::keyClick(editor, Qt::Key_Y);
  EXPECT_EQ(editor->toPlainText(), QStringLiteral("y"));
  EXPECT_EQ(failed, 1);
}

// A new font restyles every run of text and leaves the selection where it was.
TEST_F(ChatSendEditorTest, ANewFontRestylesAllTextAndKeepsTheSelection) {
  TChatSendEditor* editor = NewEditor();
  editor->AddTextLines(QStringLiteral("hello world\nsecond line"));
  editor->InsertGraphic(SolidGraphic(QSize(12, 12), Qt::red));
  QTextCursor selection(editor->document());
  selection.setPosition(6);
  selection.setPosition(11, QTextCursor::KeepAnchor);
  editor->setTextCursor(selection);
  QStringList locks;
  QObject::connect(editor, &TChatSendEditor::BeginLock, editor, [&] { locks << QStringLiteral("begin"); });
  QObject::connect(editor, &TChatSendEditor::EndLock, editor, [&] { locks << QStringLiteral("end"); });
  TVclFont font;
  font.Font = QFont(QStringLiteral("DejaVu Serif"), 14);
  font.Font.setBold(true);
  font.Color = 0x0000FF;  // red
  editor->SetCurrTextFont(font);
  EXPECT_EQ(locks, (QStringList{QStringLiteral("begin"), QStringLiteral("end")}));
  EXPECT_EQ(editor->textCursor().selectionStart(), 6);
  EXPECT_EQ(editor->textCursor().selectionEnd(), 11);
  TChatData chatData;
  editor->GetChatData(chatData);
  ASSERT_EQ(chatData.FontList()->GetCount(), 1);
  const TChatFont& chatFont = *chatData.FontList()->GetItem(0);
  EXPECT_EQ(chatFont.Name, QStringLiteral("DejaVu Serif"));
  EXPECT_EQ(chatFont.Size, 14);
  EXPECT_EQ(chatFont.Color, 0x0000FF);
  EXPECT_TRUE(chatFont.Style.Contains(fsBold));
  EXPECT_EQ(PictureCount(*editor), 1);
}

// Typing, selecting, copying and pasting by keyboard, and the editor's menu
// by mouse and keyboard.
TEST_F(ChatSendEditorTest, KeyboardAndMenu) {
  TChatSendEditor* editor = NewEditor();
  editor->setFocus();
  QTest::keyClicks(editor, QStringLiteral("hello"));
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("hello"));
  QTest::keyClick(editor, Qt::Key_End);
  QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(editor->toPlainText(), QStringLiteral("hellohello"));
  QTest::keyClick(editor, Qt::Key_Home, Qt::ShiftModifier);
  EXPECT_TRUE(editor->CanCopy());

  QContextMenuEvent byMouse(QContextMenuEvent::Mouse, QPoint(10, 10),
                            editor->viewport()->mapToGlobal(QPoint(10, 10)));
  QCoreApplication::sendEvent(editor->viewport(), &byMouse);
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0], editor->ppEditor);
  EXPECT_TRUE(editor->acCopy->isEnabled());
  EXPECT_TRUE(editor->acCut->isEnabled());
  EXPECT_TRUE(editor->acPaste->isEnabled());
  editor->acCut->trigger();
  EXPECT_TRUE(editor->IsEmpty());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("hellohello"));

  QContextMenuEvent byKeyboard(QContextMenuEvent::Keyboard, QPoint(0, 0), editor->mapToGlobal(QPoint(0, 0)));
  QCoreApplication::sendEvent(editor, &byKeyboard);
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_FALSE(editor->acCopy->isEnabled());
  EXPECT_TRUE(editor->acUndo->isEnabled());
  editor->acUndo->trigger();
  EXPECT_EQ(editor->toPlainText(), QStringLiteral("hellohello"));
  QCoreApplication::sendEvent(editor, &byKeyboard);
  editor->acSelectAll->trigger();
  EXPECT_EQ(editor->textCursor().selectedText(), QStringLiteral("hellohello"));
  // Shift+Enter makes a paragraph like Enter: the message model has no soft breaks.
  QTest::keyClick(editor, Qt::Key_End);
  QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(editor->document()->blockCount(), 2);
}

// Both languages hold every text, the English one no Chinese, and a skin
// change repaints the editor.
TEST_F(ChatSendEditorTest, TranslationSkinsAndScreenshots) {
  {
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    TChatSendEditor* editor = NewEditor();
    EXPECT_EQ(palvotest::MissingLanguageKeys(editor), QStringList());
    EXPECT_EQ(palvotest::HanTexts(editor), QStringList());
    EXPECT_EQ(editor->accessibleName(), QStringLiteral("Message"));
    EXPECT_EQ(editor->acCopy->text(), QStringLiteral("Copy"));
  }
  TChatSendEditor* editor = NewEditor();
  editor->AddTextLines(QStringLiteral("skinned"));
  const QImage before = Picture(editor);
  SetSkin(TSkinObject::LoginSkinName());
  EXPECT_NE(Picture(editor), before);
  SetSkin(TSkinObject::DefaultSkinName());

  SaveScreenshots(QStringLiteral("ChatSendEditor"), []() -> QWidget* {
    auto* shown = new TChatSendEditor();
    shown->setWindowTitle(QStringLiteral("Chat editor"));
    shown->resize(420, 160);
    TVclFont font;
    font.Font = QFont(QStringLiteral("DejaVu Sans"), 11);
    font.Color = 0x8B4513;  // a dark blue
    shown->SetCurrTextFont(font);
    shown->AddTextLines(
        QStringLiteral("Hello Bob, the plan is ready: see www.palvo.example\nHere is the chart "));
    shown->moveCursor(QTextCursor::End);
    shown->InsertGraphic([] {
      auto graphic = std::make_unique<TGraphic>(TGraphicKind::Png);
      graphic->SetImage(BandImage(QSize(120, 64), QColor(0xE3, 0xF2, 0xFD), QColor(0x1E, 0x88, 0xE5)));
      return graphic;
    }());
    shown->textCursor().insertText(QStringLiteral(" and a smile "));
    if (FaceList().GetCount() > 0) shown->InsertFace(*FaceList().GetItem(0));
    return shown;
  });
}

}  // namespace editortest
}  // namespace quarv::chattest
