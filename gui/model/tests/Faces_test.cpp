/*
 * Tests how the emoticon list is read from Face/SysFaces.xml under the shipped data folder, and
 * how a face is found again by file name or by chat token. The helpers put pictures and XML on
 * disk, which must happen before LoadSysFaces, because that call reads both and drops entries
 * whose picture is missing. The last test turns the same loader on the real data folder and paints
 * what it finds on one sheet.
 */
#include <QPainter>

#include "ModelDataTestSupport.h"
#include "quarv/FaceList.h"
#include "quarv/Graphic.h"

namespace quarv {
namespace {

using datatest::DataTest;

class Faces : public DataTest {
 protected:
  // Writes a 16 by 16 picture as PNG whatever extension the name has, so "Smile.GIF" holds PNG
  // data too. The folder is made first because saving an image does not create it.
  void Picture(const QString& name) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::yellow);
    QDir().mkpath(Shipped(QStringLiteral("Face")));
    ASSERT_TRUE(image.save(Shipped(QStringLiteral("Face/") + name), "PNG"));
  }
  // Wraps the entries in the header and the root element; body must bring its own line breaks.
  void FacesFile(const QByteArray& body) {
    datatest::WriteAll(
        Shipped(QStringLiteral("Face/SysFaces.xml")),
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<TFaceList>\r\n" + body + "</TFaceList>\r\n");
  }
  // Builds a token by hand: "TFace" and the Base64 of the UTF-8 text. This allows contents that
  // GetToken would not produce.
  static QString Token(const QString& text) {
    return QStringLiteral("TFace") + QString::fromLatin1(text.toUtf8().toBase64());
  }
};

TEST_F(Faces, MissingPictureDroppedAndOrderReversed) {
  Picture(QStringLiteral("a.png"));
  Picture(QStringLiteral("c.png"));
  // No b.png was made, so that entry is dropped, and the rest come out last first: a, b, c in the
  // file becomes c, a in the list. The element name does not matter, as "Other" entries load as
  // well.
  FacesFile(
      "<TFace FileName=\"a.png\" ShortCut=\"/:a\" SysFace=\"False\"/>\r\n"
      "<Other FileName=\"b.png\" ShortCut=\"/:b\"/>\r\n"
      "<Other FileName=\"c.png\" ShortCut=\"/:c\"/>\r\n");
  TFaceList list;
  list.LoadSysFaces();
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetItem(0)->FileName(), QStringLiteral("c.png"));
  EXPECT_EQ(list.GetItem(1)->FileName(), QStringLiteral("a.png"));
  // The file says False, but a face loaded as a system face is marked as one anyway. The caption
  // is not in the file either and is filled in on loading.
  EXPECT_TRUE(list.GetItem(1)->SysFace);
  EXPECT_EQ(list.GetItem(1)->Caption, QStringLiteral("a"));
  EXPECT_EQ(list.GetItem(0)->GetBitmap().size(), QSize(16, 16));
}

TEST_F(Faces, NoFileGivesAnEmptyList) {
  TFaceList list;
  list.LoadSysFaces();
  EXPECT_EQ(list.GetCount(), 0);
  FacesFile("<TFace FileName=");  // broken: what loaded before the fault stays, here nothing
  list.LoadSysFaces();
  EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(Faces, NamesMatchWithoutCaseAndPathsAreCut) {
  Picture(QStringLiteral("Smile.GIF"));
  // Only the last part of the path counts, so the ".." parts cannot lead out of the Face folder.
  FacesFile("<TFace FileName=\"..\\..\\x\\Smile.GIF\" ShortCut=\"/:)\"/>\r\n");
  TFaceList list;
  list.LoadSysFaces();
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetItem(0)->FileName(), QStringLiteral("Smile.GIF"));
  EXPECT_EQ(list.FindByFileName(QStringLiteral("smile.gif")), list.GetItem(0));
  EXPECT_EQ(list.FindByFileName(QStringLiteral("smile.png")), nullptr);
  TFace face;
  // Both kinds of slash separate folders, even mixed in one name.
  face.SetFileName(QStringLiteral("a/b\\c.png"));
  EXPECT_EQ(face.FileName(), QStringLiteral("c.png"));
}

TEST_F(Faces, TokensDifferAndFindTheirFace) {
  Picture(QStringLiteral("smile.png"));
  FacesFile("<TFace FileName=\"smile.png\" ShortCut=\"/:微笑\"/>\r\n");
  TFaceList list;
  list.LoadSysFaces();
  ASSERT_EQ(list.GetCount(), 1);
  TFace* face = list.GetItem(0);
  QStringList tokens;
  // Each call must give a new token. If two were equal, removeDuplicates would leave fewer than
  // five, yet all of them have to lead back to the same face.
  for (int i = 0; i < 5; ++i) tokens << face->GetToken();
  tokens.removeDuplicates();
  EXPECT_EQ(tokens.size(), 5);
  for (const QString& token : tokens) {
    EXPECT_TRUE(token.startsWith(QStringLiteral("TFace")));
    EXPECT_EQ(list.FindByToken(token), face);
  }
  // A token needs exactly three lines: file name, shortcut and an ID. The line break after the
  // third is optional; a fourth line or a missing third is refused. The shortcut "/:x" is not the
  // one of this face, and still it is found, so the file name decides.
  struct Case {
    QString token;
    bool found;
  } cases[] = {
      {Token(QStringLiteral("smile.png\r\n/:x\r\nguid\r\n")), true},
      {Token(QStringLiteral("smile.png\r\n/:x\r\nguid")), true},
      {Token(QStringLiteral("smile.png\r\n/:x\r\nguid\r\nmore\r\n")), false},
      {Token(QStringLiteral("smile.png\r\n/:x\r\n")), false},
      {QStringLiteral("TFace!!not base64"), false},
      {QStringLiteral("TFace"), false},
      {QString(), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(list.FindByToken(c.token) != nullptr, c.found) << c.token.toStdString();
}

// The shipped emoticons all load; a sheet of them for people to look at.
TEST_F(Faces, ShippedEmoticons) {
  // The environment variable has to name the folder that holds Face/SysFaces.xml.
  const QString bin = QString::fromLocal8Bit(qgetenv("PALVO_BIN_DIR"));
  paths::SetShippedDataDir(bin);
  TFaceList list;
  list.LoadSysFaces();
  // Read as plain XML, this list keeps the file's order and also entries without a picture. Equal
  // counts therefore mean that no picture is missing.
  TFaceList file;
  file.LoadFromXmlFile(bin + QStringLiteral("/Face/SysFaces.xml"));
  ASSERT_GT(file.GetCount(), 0);
  ASSERT_EQ(list.GetCount(), file.GetCount());
  EXPECT_EQ(list.GetItem(0)->FileName(), file.GetItem(file.GetCount() - 1)->FileName());

  constexpr int kColumns = 10;
  constexpr int kCell = 32;
  // Rounds up, so 23 faces take (23 + 9) / 10 = 3 rows.
  const int rows = (list.GetCount() + kColumns - 1) / kColumns;
  QImage sheet(kColumns * kCell, rows * kCell, QImage::Format_ARGB32);
  sheet.fill(Qt::white);
  QPainter g(&sheet);
  for (int i = 0; i < list.GetCount(); ++i) {
    const QImage& bitmap = list.GetItem(i)->GetBitmap();
    EXPECT_EQ(bitmap.size(), QSize(24, 24)) << list.GetItem(i)->FileName().toStdString();
    // Drawn, not blank.
    EXPECT_GT(bitmap.pixelColor(12, 12).alpha(), 0) << list.GetItem(i)->FileName().toStdString();
    // A 24 pixel picture in a 32 pixel cell leaves a margin of 4 on each side. Face 13 goes to
    // column 3, row 1, at x 100 and y 36.
    g.drawImage((i % kColumns) * kCell + 4, (i / kColumns) * kCell + 4, bitmap);
  }
  // Painting must be finished before the sheet is saved.
  g.end();
  const QString folder = bin + QStringLiteral("/../screenshots/GuiModel");
  QDir().mkpath(folder);
  EXPECT_TRUE(sheet.save(folder + QStringLiteral("/Emoticons.png")));
}

}  // namespace
}  // namespace quarv
