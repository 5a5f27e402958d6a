/*
 * Finds image files by interface language or skin and serves them as pictures with up to four
 * state frames. A picture set creates an entry at the first request for a name, and the file is
 * read only when a bitmap is first asked for. Changing the name or source of a picture marks it
 * unloaded, so the next request resolves the path and reads again. The skin path provider is
 * shared by the whole program and consulted at each path lookup.
 */
#include "quarv/PalvoPictures.h"

#include <QFileInfo>
#include <QPainter>

#include "quarv/QuarvPaths.h"
#include "quarv/QuarvTranslator.h"
#include "quarv/SkinObject.h"

namespace quarv {

namespace {

// Empty until SetSkinPathProvider is called; CurrentSkinPath then falls back to the skin object's
// own directory.
std::function<QString()>& SkinPathProvider() {
  static std::function<QString()> provider;
  return provider;
}

}  // namespace

// Prefers the file in the language directory and otherwise returns the shipped path, without
// testing that it exists, so callers check for themselves. "Conf\MainBg.png" is looked up as
// "Images/Conf/MainBg.png".
QString GetLocalizedImageFile(const QString& file) {
  QString relative = file;
  relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (!CurrentLanguageCode().isEmpty()) {
    const QString localized =
        paths::ResolveCaseInsensitive(GetLanguageDir(), QStringLiteral("Images/") + relative);
    if (QFileInfo(localized).isFile()) return localized;
  }
  return paths::ShippedPath(QStringLiteral("Images/") + relative);
}

// Pictures already loaded keep their bitmaps, since only m_loaded decides whether a file is read.
void SetSkinPathProvider(std::function<QString()> provider) { SkinPathProvider() = std::move(provider); }

QString CurrentSkinPath() {
  if (SkinPathProvider()) return SkinPathProvider()();
  return SkinObject().GetSkinDirectory();
}

// ---- TState4Picture ----

TState4Picture::TState4Picture(bool singleImage) : m_singleImage(singleImage) {}

void TState4Picture::SetSource(uint8_t source) {
  if (source == m_source) return;
  m_source = source;
  m_loaded = false;
}

void TState4Picture::SetName(const QString& name) {
  if (name == m_name) return;
  m_name = name;
  m_loaded = false;
}

QString TState4Picture::FilePath() const {
  QString file = m_name;
  file.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // A name with a suffix is left alone: "Send" becomes "Send.png", while "Send.bmp" stays.
  if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".png");
  if (m_source == kSourceSkin) return paths::ResolveCaseInsensitive(CurrentSkinPath(), file);
  return GetLocalizedImageFile(file);
}

void TState4Picture::Load() {
  // Set before reading, so an early return also counts as loaded until SetName or SetSource
  // changes something.
  m_loaded = true;
  const int count = m_singleImage ? 1 : kStateCount;
  for (int i = 0; i < count; ++i) {
    // Bitmap objects are created even if the file turns out missing, because GetStateBitmap
    // dereferences them unchecked. Existing ones are reused on a reload, so references handed out
    // earlier stay valid.
    if (!m_bitmaps[static_cast<size_t>(i)])
      m_bitmaps[static_cast<size_t>(i)] = std::make_unique<TQuarvBitmap>();
  }
  const QString path = FilePath();
  // A missing file is no error and is never retried.
  if (!QFileInfo(path).isFile()) return;
  if (m_singleImage) {
    m_bitmaps[0]->LoadFromFile(path);
    return;
  }
  TQuarvBitmap strip;
  strip.LoadFromFile(path);
  // Each frame is W div 4 wide; the rightmost W mod 4 columns never show.
  const int frameWidth = strip.GetWidth() / kStateCount;
  for (int i = 0; i < kStateCount; ++i) {
    TQuarvBitmap& state = *m_bitmaps[static_cast<size_t>(i)];
    // A strip less than 4 pixels wide has no whole frame, so its states are emptied.
    if (frameWidth < 1) {
      state.Clear();
      continue;
    }
    // A strip 103 wide has frames of 25; state 2 takes columns 50 to 74.
    state.LoadFromGPImage(strip.GetGPImage().copy(frameWidth * i, 0, frameWidth, strip.GetHeight()));
  }
}

// The reference points into this picture and lives as long as it does. A single-image picture
// returns the same bitmap for each state.
const TQuarvBitmap& TState4Picture::GetStateBitmap(int state) {
  QuarvAssert(state >= 0 && state < kStateCount, QStringLiteral("TState4Picture state %1").arg(state));
  if (!m_loaded) Load();
  return *m_bitmaps[m_singleImage ? 0 : static_cast<size_t>(state)];
}

// Disabled wins over down, and down over hot: a pressed button under the mouse gives 2.
int TState4Picture::StateFor(bool hot, bool down, bool enabled) {
  if (!enabled) return 3;
  if (down) return 2;
  return hot ? 1 : 0;
}

const TQuarvBitmap& TState4Picture::GetBitmapFor(bool hot, bool down, bool enabled) {
  return GetStateBitmap(StateFor(hot, down, enabled));
}

void TState4Picture::AssignToPicture(TPicture& picture) { GetBitmap().AssignToPicture(picture); }

// ---- sets ----

TState4Picture& TPictureSet::Get(const char* name, bool singleImage, uint8_t source) {
  const QString key = QString::fromLatin1(name);
  auto it = m_pictures.find(key);
  // singleImage and source count only when the entry is created; a later call with the same name
  // gets the existing picture whatever it passes. Entries are held by pointer, so returned
  // references survive later insertions.
  if (it == m_pictures.end()) {
    auto picture = std::make_unique<TState4Picture>(singleImage);
    picture->SetName(key);
    picture->SetSource(source);
    it = m_pictures.emplace(key, std::move(picture)).first;
  }
  return *it->second;
}

void TPalvoPictures::DrawBalloonLeft(QPainter& painter, const QRectF& rect) {
  App().BalloonLeft().GetBitmap().DrawNineGrid(painter, rect, 32, 13, 17, 51);
}

void TPalvoPictures::DrawBalloonRight(QPainter& painter, const QRectF& rect) {
  // The first and third figures trade places against DrawBalloonLeft, as the balloon is mirrored.
  App().BalloonRight().GetBitmap().DrawNineGrid(painter, rect, 17, 13, 32, 51);
}

TPalvoPictures& Pictures() {
  static TPalvoPictures pictures;
  return pictures;
}

}  // namespace quarv
