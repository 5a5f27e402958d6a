// The whiteboard's text editors: the rich editor's keys, typed characters
// and input-method text, its caret placed by the mouse at a zoom, its size
// at the canvas's zoom; the canvas's editing that sends the text object
// when it ends; the plain editor's whole-point font.

#include <QInputMethodEvent>
#include <QTest>

#include "WBCanvasTestSupport.h"
#include "quarv/PlainEditor.h"
#include "quarv/WBRichEditor.h"

namespace quarv::wbtest {
namespace {

// Reduces the model to one string per line, so the tests can compare texts without fonts.
QStringList LineTexts(const TWBRichEditor& editor) {
  QStringList lines;
  const TRichLineList& list = editor.RichText().Lines();
  for (int i = 0; i < list.GetCount(); ++i) {
    QString text;
    const TRichCharList& chars = list.GetItem(i)->Chars();
    for (int j = 0; j < chars.GetCount(); ++j) text.append(QChar(chars.GetItem(j)->Value()));
    lines.append(text);
  }
  return lines;
}

class WBEditorsTest : public WBCanvasTest {
 protected:
  // The font is set after the base fixture's set-up, so that cannot overwrite it.
  void SetUp() override {
    WBCanvasTest::SetUp();
    TQuarvFont& font = m_recall.DesignData().Font();
    font.SetName(kTestFont);
    font.SetSize(14);
  }
  TWBRichEditor& Rich() const { return m_canvas->RichEditor(); }
};

// Each case puts the caret into the lines "ab" and "cd", sends one key and compares the text and
// the caret. Next to the plain moves stand the borders: the start and end of the text, the step to
// a neighbouring line, and Delete at a line's end, which joins nothing.
TEST_F(WBEditorsTest, RichEditorKeysEditAndMoveTheCaret) {
  const struct {
    int line;
    int position;
    Qt::Key key;
    QStringList lines;
    int caretLine;
    int caretChar;
  } cases[] = {
      {1, 0, Qt::Key_Backspace, {"abcd"}, 0, 2},     {0, 1, Qt::Key_Backspace, {"b", "cd"}, 0, 0},
      {0, 0, Qt::Key_Backspace, {"ab", "cd"}, 0, 0}, {0, 2, Qt::Key_Delete, {"ab", "cd"}, 0, 2},
      {0, 0, Qt::Key_Delete, {"b", "cd"}, 0, 0},     {0, 1, Qt::Key_Return, {"a", "b", "cd"}, 1, 0},
      {1, 2, Qt::Key_Right, {"ab", "cd"}, 1, 2},     {0, 2, Qt::Key_Right, {"ab", "cd"}, 1, 0},
      {1, 1, Qt::Key_Down, {"ab", "cd"}, 1, 1},      {0, 1, Qt::Key_Down, {"ab", "cd"}, 1, 1},
      {1, 0, Qt::Key_Left, {"ab", "cd"}, 0, 2},      {0, 0, Qt::Key_Left, {"ab", "cd"}, 0, 0},
      {1, 2, Qt::Key_Up, {"ab", "cd"}, 0, 2},        {0, 1, Qt::Key_Up, {"ab", "cd"}, 0, 1},
      {0, 2, Qt::Key_Home, {"ab", "cd"}, 0, 0},      {0, 0, Qt::Key_End, {"ab", "cd"}, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.line << "," << c.position << " key " << c.key);
    // Leaves one empty line with the caret at its start, so no case depends on the one before.
    Rich().Clear();
    QTest::keyClicks(&Rich(), QStringLiteral("ab"));
    QTest::keyClick(&Rich(), Qt::Key_Return);
    QTest::keyClicks(&Rich(), QStringLiteral("cd"));
    ASSERT_EQ(LineTexts(Rich()), (QStringList{"ab", "cd"}));
    // Needed because typing has left the caret at the end of "cd".
    Rich().SetCaret(c.line, c.position);
    QTest::keyClick(&Rich(), c.key);
    EXPECT_EQ(LineTexts(Rich()), c.lines);
    EXPECT_EQ(Rich().CaretLine(), c.caretLine);
    EXPECT_EQ(Rich().CaretChar(), c.caretChar);
  }
}

TEST_F(WBEditorsTest, TypedAndInputMethodCharactersAreInsertedAtTheCaret) {
  int changes = 0;
  QObject::connect(&Rich(), &TWBRichEditor::OnChange, [&changes] { ++changes; });
  QTest::keyClicks(&Rich(), QStringLiteral("a.b"));
  EXPECT_EQ(LineTexts(Rich()), QStringList{"a.b"});
  // One change for each typed character, as each comes in a key press of its own.
  EXPECT_EQ(changes, 3);
  // Between a and the dot, so the committed text has to land inside the line; its two characters
  // then move the caret from 1 to 3.
  Rich().SetCaret(0, 1);
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("白板"));
  QApplication::sendEvent(&Rich(), &commit);
  EXPECT_EQ(LineTexts(Rich()), QStringList{QStringLiteral("a白板.b")});
  EXPECT_EQ(Rich().CaretChar(), 3);
  // The input method places its window at the caret, in the editor's font.
  EXPECT_EQ(Rich().inputMethodQuery(Qt::ImCursorRectangle).toRectF(), QRectF(Rich().CaretRect()));
  EXPECT_EQ(Rich().inputMethodQuery(Qt::ImFont).value<QFont>(), Rich().CurrentFont().GetGPFont());
}

// Takes the editor's size at zoom 1, empty and with a word, and expects the double at zoom 2.
// Presses around the middle of a character then show that mouse positions are divided by the zoom.
TEST_F(WBEditorsTest, AtZoomTwoTheMouseAndTheSizeFollowTheZoom) {
  m_canvas->SetCmdType(cteRichText);
  m_canvas->SetZoomValue(1.0);
  // The first start's empty line takes the editor's earlier font.
  m_canvas->StartRichEditing(QPoint(20, 20));
  m_canvas->StartRichEditing(QPoint(20, 20));
  const QSize startAtOne = Rich().size();
  QTest::keyClicks(&Rich(), QStringLiteral("Wide"));
  const QSize typedAtOne = Rich().size();
  m_canvas->EndRichEditing();
  m_recorder.Clear();

  m_canvas->SetZoomValue(2.0);
  m_canvas->StartRichEditing(QPoint(20, 20));
  // Sizes are whole pixels, so twice a rounded size may differ by one from the size rounded at
  // zoom 2.
  EXPECT_NEAR(Rich().width(), 2 * startAtOne.width(), 1);
  EXPECT_NEAR(Rich().height(), 2 * startAtOne.height(), 1);
  QTest::keyClicks(&Rich(), QStringLiteral("Wide"));
  EXPECT_NEAR(Rich().width(), 2 * typedAtOne.width(), 1);
  EXPECT_NEAR(Rich().height(), 2 * typedAtOne.height(), 1);
  // Shows that typing widens the editor at all; the comparisons above would also hold for a width
  // that never changes.
  EXPECT_GT(typedAtOne.width(), startAtOne.width());

  const TRichCharList& chars = Rich().RichText().Lines().GetItem(0)->Chars();
  const double before = chars.GetItem(0)->GetSize().width() + chars.GetItem(1)->GetSize().width();
  // The middle of the d in "Wide", in units without the zoom: one unit to the left gives caret 2,
  // before the d, and one to the right gives 3, behind it.
  const double middle = before + chars.GetItem(2)->GetSize().width() / 2;
  const struct {
    double x;  // rich-text units
    int caret;
  } presses[] = {{middle - 1, 2}, {middle + 1, 3}, {0.5, 0}, {500, 4}};
  for (const auto& p : presses) {
    SCOPED_TRACE(p.x);
    // Times 2 turns units into pixels at this zoom. The cast drops less than a pixel, which is
    // under half a unit, so a press one unit off the middle stays on its side.
    Mouse(Rich(), QEvent::MouseButtonPress, QPoint(static_cast<int>(p.x * 2), 6), Qt::LeftButton,
          Qt::LeftButton);
    Mouse(Rich(), QEvent::MouseButtonRelease, QPoint(static_cast<int>(p.x * 2), 6), Qt::LeftButton,
          Qt::NoButton);
    EXPECT_EQ(Rich().CaretLine(), 0);
    EXPECT_EQ(Rich().CaretChar(), p.caret);
  }
}

// Runs a whole edit through the canvas with each text tool: a press opens the editor, "Hi" is
// typed, and Escape ends it. One add operation must come out, placed where the press was.
TEST_F(WBEditorsTest, EscapeSendsTheTextWithNeedReturnAndHidesTheEditor) {
  for (const TWBCmdTypeEnum tool : {cteText, cteRichText}) {
    SCOPED_TRACE(tool);
    m_recorder.Clear();
    m_canvas->SetCmdType(tool);
    Press(QPoint(60, 40));
    Release(QPoint(60, 40));
    QWidget* editor = tool == cteText ? static_cast<QWidget*>(&m_canvas->PlainEditor()) : &Rich();
    ASSERT_FALSE(editor->isHidden());
    QTest::keyClicks(editor, QStringLiteral("Hi"));
    // Sends press and release; the canvas acts on the release, which the editor reports through
    // OnKeyUp.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(editor->isHidden());
    EXPECT_EQ(m_canvas->CmdType(), cteNone);
    const std::vector<TGenerated> sent = Generated();
    // Stops the test here when the count is wrong, because sent[0] is read next.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].op, otAdd);
    EXPECT_TRUE(sent[0].needReturn);
    std::unique_ptr<TBaseMeta> meta = TMetaPayload::Read(sent[0].payload);
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->Points().GetItem(0)->X(), 60);
    EXPECT_EQ(meta->Points().GetItem(0)->Y(), 40);
    // Compares the text just for a payload that reads back as TTextMeta; for another type the cast
    // gives null and the check is skipped.
    if (auto* text = dynamic_cast<TTextMeta*>(meta.get())) EXPECT_EQ(text->Text, QStringLiteral("Hi"));
    // Shown when it comes back.
    EXPECT_EQ(Page().MetaCount(), 0);
  }
  // Nothing typed: nothing sent.
  m_recorder.Clear();
  // The tool has to be chosen again, as the end of the last edit set cteNone.
  m_canvas->SetCmdType(cteText);
  Press(QPoint(60, 40));
  QTest::keyClick(&m_canvas->PlainEditor(), Qt::Key_Escape);
  EXPECT_TRUE(Generated().empty());
}

// Reads the size back from the sent payload. Halves go to the even neighbour, so 10.5 becomes 10
// but 11.5 becomes 12, while 10.4 simply rounds down and 14 stays.
TEST_F(WBEditorsTest, ThePlainEditorHoldsWholePointsHalvesToEven) {
  const struct {
    float design;
    float sent;
  } cases[] = {{10.5f, 10}, {11.5f, 12}, {10.4f, 10}, {14, 14}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.design);
    m_recorder.Clear();
    m_recall.DesignData().Font().SetSize(c.design);
    m_canvas->SetCmdType(cteText);
    Press(QPoint(60, 40));
    QTest::keyClicks(&m_canvas->PlainEditor(), QStringLiteral("x"));
    // Leaving the tool ends the edit and sends the text as well, without Escape.
    m_canvas->SetCmdType(cteNone);
    const std::vector<TGenerated> sent = Generated();
    ASSERT_EQ(sent.size(), 1u);
    auto text = TMetaPayload::Read(sent[0].payload);
    // Has to hold before the static_cast below, which checks nothing itself.
    ASSERT_TRUE(dynamic_cast<TTextMeta*>(text.get()));
    EXPECT_EQ(static_cast<TTextMeta&>(*text).Font().Size(), c.sent);
  }
}

// Types Latin, commits Chinese and changes the colour within the second line, then saves a picture
// for each skin. The test compares the texts alone; the look is left to whoever views the
// pictures.
TEST_F(WBEditorsTest, TheRichEditorShowsChineseAndLatinAtZoomTwoInBothSkins) {
  for (const QString& skin : ShippedSkins()) {
    SCOPED_TRACE(skin.toStdString());
    SkinObject().SetSkinName(skin);
    m_recall.DesignData().Font().SetColor(clBlack);
    UseCanvas(QSize(560, 360));
    m_canvas->SetZoomValue(2.0);
    m_canvas->SetCmdType(cteRichText);
    m_canvas->show();
    Press(QPoint(40, 40));
    Release(QPoint(40, 40));
    QTest::keyClicks(&Rich(), QStringLiteral("Plan "));
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("白板会议"));
    QApplication::sendEvent(&Rich(), &commit);
    QTest::keyClick(&Rich(), Qt::Key_Return);
    QTest::keyClicks(&Rich(), QStringLiteral("Q3 2026"));
    // TColor holds red in its lowest byte: D3 is red, 3F green and 2F blue.
    m_recall.DesignData().Font().SetColor(0x2F3FD3);  // red
    m_canvas->UpdateEditorFont();
    QTest::keyClicks(&Rich(), QStringLiteral(" ok"));
    // Lets pending paint events run before the picture is taken.
    QCoreApplication::processEvents();
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(m_canvas.get(), QStringLiteral("rich-editor-zoom2-") + skin));
    EXPECT_EQ(LineTexts(Rich()),
              (QStringList{QStringLiteral("Plan 白板会议"), QStringLiteral("Q3 2026 ok")}));
  }
  // Keeps the loop's last skin from staying set for later tests.
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
}

}  // namespace
}  // namespace quarv::wbtest
