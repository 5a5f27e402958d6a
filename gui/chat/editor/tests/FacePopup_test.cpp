// The emoticon picker offscreen: the grid over face lists of several
// lengths, the current face by pointer and keys, the order of closing and
// choosing, translation, skins and the screenshots.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "ChatTest.h"
#include "quarv/Face.h"
#include "quarv/FaceList.h"
#include "quarv/FacePopupFrm.h"
#include "quarv/PalvoUtils.h"

namespace quarv::chattest {
namespace facepopuptest {

class FacePopupTest : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    ASSERT_GT(FaceList().GetCount(), 0) << "the shipped faces";
  }
  void TearDown() override {
    FacePopupForm().ClosePopup();
    FacePopupForm().SetFaceList(nullptr);
    ChatTest::TearDown();
  }

  // count faces named "Face <i>" ("/f<i>"), drawn from the shipped pictures.
  TFaceList& Faces(int count) {
    m_faces = std::make_unique<TFaceList>();
    const int shipped = FaceList().GetCount();
    for (int i = 0; i < count; ++i) {
      auto face = std::make_unique<TFace>();
      face->SetFileName(FaceList().GetItem(i % shipped)->FileName());
      face->ShortCut = QStringLiteral("/f%1").arg(i);
      face->Caption = QStringLiteral("Face %1").arg(i);
      face->SysFace = true;
      EXPECT_TRUE(face->LoadPicture(TPalvofn::GetFacesFolder()));
      m_faces->Add(std::move(face));
    }
    return *m_faces;
  }

  TFacePopupForm& Open(TFaceList* faces) {
    TFacePopupForm& form = FacePopupForm();
    form.SetFaceList(faces);
    form.Popup(100, 100, nullptr, QGuiApplication::primaryScreen());
    QCoreApplication::processEvents();
    return form;
  }

  // The program's faces again, their names in the language in force.
  static void ReloadFaces() {
    FaceList().Clear();
    FaceList().LoadSysFaces();
  }

  std::unique_ptr<TFaceList> m_faces;
};

TEST_F(FacePopupTest, TheGridShowsUpToFiftyFaces) {
  struct Case {
    int faces;
    int cell;      // moved to
    int current;   // the cell current afterwards
    QString hint;  // of the face shown over it; empty: none shown
  };
  const std::vector<Case> cases = {
      {0, 0, 0, QString()},
      {37, 36, 36, QStringLiteral("Face 36 /f36")},
      {37, 37, 37, QString()},
      {60, 49, 49, QStringLiteral("Face 49 /f49")},
      {60, 50, 0, QStringLiteral("Face 0 /f0")},  // no 51st cell: nothing moves
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 faces, cell %2").arg(c.faces).arg(c.cell).toStdString());
    TFacePopupForm& form = Open(&Faces(c.faces));
    form.MoveToCell(c.cell);
    EXPECT_EQ(form.CurrentCell(), c.current);
    EXPECT_EQ(form.imgCurrFace->isVisible(), !c.hint.isEmpty());
    EXPECT_EQ(form.imgCurrFace->toolTip(), c.hint);
    EXPECT_EQ(form.CurrentFace() != nullptr, !c.hint.isEmpty());
    if (!c.hint.isEmpty()) {
      EXPECT_EQ(form.imgCurrFace->geometry(), form.CellRect(c.current).adjusted(2, 2, -2, -2));
    }
    form.ClosePopup();
  }
}

// With no face every cell is white and nothing can be chosen.
TEST_F(FacePopupTest, AnEmptyListIsWhiteAndChoosesNothing) {
  TFacePopupForm& form = Open(&Faces(0));
  int chosen = 0;
  QObject receiver;  // the form outlives the test
  QObject::connect(&form, &TFacePopupForm::SelectFace, &receiver, [&](TFace*) { ++chosen; });
  const QImage grid = Picture(form.dgFaces);
  for (int cell = 0; cell < TFacePopupForm::kColCount * TFacePopupForm::kRowCount; ++cell) {
    const QRect rect = form.CellRect(cell);
    EXPECT_EQ(grid.pixelColor(rect.center()), QColor(Qt::white)) << cell;
    EXPECT_EQ(grid.pixelColor(rect.topLeft() + QPoint(1, 1)), QColor(Qt::white)) << cell;
  }
  QTest::mouseClick(form.dgFaces, Qt::LeftButton, {}, form.CellRect(0).center());
  QTest::keyClick(form.dgFaces, Qt::Key_Return);
  EXPECT_EQ(chosen, 0);
}

// A click on the current face closes the pop-up first, then hands the face over.
TEST_F(FacePopupTest, ChoosingClosesThePopupBeforeTheFaceIsHandedOver) {
  TFacePopupForm& form = Open(&Faces(20));
  form.MoveToCell(3);
  std::vector<std::pair<TFace*, bool>> chosen;
  QObject receiver;
  QObject::connect(&form, &TFacePopupForm::SelectFace, &receiver,
                   [&](TFace* face) { chosen.emplace_back(face, form.Shown() || form.isVisible()); });
  QTest::mouseMove(form.imgCurrFace, QPoint(5, 5));
  QTest::mouseClick(form.imgCurrFace, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].first, m_faces->GetItem(3));
  EXPECT_FALSE(chosen[0].second) << "the pop-up was still open";
  EXPECT_FALSE(form.Shown());
}

// The arrow keys move the current face, Enter chooses it, Escape closes unchosen.
TEST_F(FacePopupTest, KeyboardMovesChoosesAndCloses) {
  TFacePopupForm& form = Open(&Faces(30));
  QWidget editor;  // the keys go to whatever has the focus: the pop-up never takes it
  editor.show();
  std::vector<TFace*> chosen;
  QObject receiver;
  QObject::connect(&form, &TFacePopupForm::SelectFace, &receiver,
                   [&](TFace* face) { chosen.push_back(face); });
  struct Step {
    Qt::Key key;
    int cell;
  };
  const Step steps[] = {{Qt::Key_Right, 1}, {Qt::Key_Down, 11}, {Qt::Key_Down, 21}, {Qt::Key_Left, 20},
                        {Qt::Key_Up, 10},   {Qt::Key_Up, 0},    {Qt::Key_Up, 0},    {Qt::Key_Left, 0},
                        {Qt::Key_Down, 10}, {Qt::Key_Right, 11}};
  for (const Step& step : steps) {
    QTest::keyClick(&editor, step.key);
    EXPECT_EQ(form.CurrentCell(), step.cell);
  }
  QTest::keyClick(&editor, Qt::Key_Return);
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0], m_faces->GetItem(11));
  EXPECT_FALSE(form.Shown());

  Open(&*m_faces);
  QTest::keyClick(&editor, Qt::Key_Escape);
  EXPECT_FALSE(form.Shown());
  EXPECT_EQ(chosen.size(), 1u);
  // The current face stays where it was between two openings.
  Open(&*m_faces);
  EXPECT_EQ(form.CurrentCell(), 11);
}

TEST_F(FacePopupTest, TranslationSkinsAndScreenshots) {
  {
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    ReloadFaces();
    auto* form = Keep(CreateForm<TFacePopupForm>(nullptr));
    form->MoveToCell(2);
    EXPECT_EQ(palvotest::MissingLanguageKeys(form), QStringList());
    EXPECT_EQ(palvotest::HanTexts(form), QStringList());
    EXPECT_EQ(form->dgFaces->accessibleName(), QStringLiteral("Emoticons"));
  }
  ReloadFaces();
  auto* form = Keep(CreateForm<TFacePopupForm>(nullptr));
  form->show();
  const QImage before = Picture(form);
  SetSkin(TSkinObject::LoginSkinName());
  EXPECT_NE(Picture(form), before);
  SetSkin(TSkinObject::DefaultSkinName());

  SaveScreenshots(QStringLiteral("FacePopupForm"), [] {
    ReloadFaces();
    auto* shown = CreateForm<TFacePopupForm>(nullptr);
    shown->MoveToCell(12);
    return shown;
  });
  ReloadFaces();
}

}  // namespace facepopuptest
}  // namespace quarv::chattest
