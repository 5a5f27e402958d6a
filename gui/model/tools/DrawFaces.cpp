// Draws the shipped emoticon pictures from the colour emoji font into the
// faces folder: palvo-draw-faces <font file> <faces folder>. Each picture is
// drawn large and scaled down to kSize, so that the small ones stay smooth.
// The file names are those of data/Face/SysFaces.xml.

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>

namespace {

// The size of an emoticon in the chat views and the popup grid.
constexpr int kSize = 24;
// The size the font draws at before scaling down.
constexpr int kDrawSize = 96;

struct Face {
  const char* file;
  char32_t codePoint;
};

constexpr Face kFaces[] = {
    {"Smile.png", 0x1F642},    {"Grin.png", 0x1F600},  {"Laugh.png", 0x1F602}, {"Wink.png", 0x1F609},
    {"Love.png", 0x1F60D},     {"Cool.png", 0x1F60E},  {"Think.png", 0x1F914}, {"Surprise.png", 0x1F62E},
    {"Sad.png", 0x1F641},      {"Cry.png", 0x1F622},   {"Angry.png", 0x1F620}, {"Sleepy.png", 0x1F634},
    {"ThumbsUp.png", 0x1F44D}, {"Clap.png", 0x1F44F},  {"Ok.png", 0x1F44C},    {"Heart.png", 0x2764},
    {"Rose.png", 0x1F339},     {"Coffee.png", 0x2615}, {"Cake.png", 0x1F382},  {"Sun.png", 0x2600},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <font file> <faces folder>\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const int id = QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[1]));
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  if (families.isEmpty()) {
    std::fprintf(stderr, "cannot load the font %s\n", argv[1]);
    return 1;
  }
  QFont font(families.first());
  font.setPixelSize(kDrawSize * 3 / 4);
  const QDir folder(QString::fromLocal8Bit(argv[2]));
  QDir().mkpath(folder.path());
  for (const Face& face : kFaces) {
    QImage big(kDrawSize, kDrawSize, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::transparent);
    {
      QPainter g(&big);
      g.setFont(font);
      g.drawText(big.rect(), Qt::AlignCenter, QString::fromUcs4(&face.codePoint, 1));
    }
    const QImage small = big.scaled(kSize, kSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QString file = folder.filePath(QString::fromLatin1(face.file));
    if (!small.save(file, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
      return 1;
    }
  }
  return 0;
}
