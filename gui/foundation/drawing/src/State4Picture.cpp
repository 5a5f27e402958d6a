/*
 * Loads a picture from the current skin or the images folder and serves it as one bitmap per
 * button state, cut from a horizontal strip, or as one bitmap for every state. Changing the source
 * or name only marks the picture as not loaded; the file is read at the next request for a bitmap.
 * That request also notices a changed skin path and reloads.
 */
#include "quarv/State4Picture.h"

#include <QFileInfo>

#include "quarv/GuiServices.h"
#include "quarv/QuarvPaths.h"
#include "quarv/QuarvSystem.h"
#include "quarv/QuarvTranslator.h"

namespace quarv {

QString GetLocalizedImageFile(const QString& file) {
  QString relative = file;
  relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (!CurrentLanguageCode().isEmpty()) {
    // The language folder's image wins only if it exists as a file; otherwise the shipped one is
    // used.
    const QString localized =
        paths::ResolveCaseInsensitive(GetLanguageDir(), QStringLiteral("Images/") + relative);
    if (QFileInfo(localized).isFile()) return localized;
  }
  return paths::ShippedPath(QStringLiteral("Images/") + relative);
}

QString CurrentSkinPath() {
  const TGuiServices& services = GuiServices();
  // The services are asked in order: the direct path hook, then the skin object's directory, then
  // the shipped default skin.
  if (services.SkinPath) return services.SkinPath();
  if (services.Skin.SkinDirectory) return services.Skin.SkinDirectory();
  return IncludeTrailingPathDelimiter(paths::ShippedPath(QStringLiteral("Skins/Default")));
}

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
  // The extension is added only when there is none: "btn" becomes "btn.png", while "btn.bmp"
  // stays.
  if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".png");
  if (m_source == kSourceSkin) return paths::ResolveCaseInsensitive(CurrentSkinPath(), file);
  return GetLocalizedImageFile(file);
}

void TState4Picture::Load() {
  m_loaded = true;
  // Remembered so that GetStateBitmap can tell when the skin has moved.
  if (m_source == kSourceSkin) m_loadedSkinPath = CurrentSkinPath();
  const int count = m_singleImage ? 1 : kStateCount;
  for (int i = 0; i < count; ++i) {
    // Existing bitmaps are emptied, not replaced, so references handed out earlier survive a
    // reload. It also means a missing file yields blank bitmaps, never null pointers.
    if (!m_bitmaps[static_cast<size_t>(i)])
      m_bitmaps[static_cast<size_t>(i)] = std::make_unique<TQuarvBitmap>();
    else
      m_bitmaps[static_cast<size_t>(i)]->Clear();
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
    // A strip narrower than the number of states has no whole pixel column per frame.
    if (frameWidth < 1) {
      state.Clear();
      continue;
    }
    // A strip 10 pixels wide gives frames 2 wide, starting at 0, 2, 4 and 6.
    state.LoadFromGPImage(strip.GetGPImage().copy(frameWidth * i, 0, frameWidth, strip.GetHeight()));
  }
}

const TQuarvBitmap& TState4Picture::GetStateBitmap(int state) {
  QuarvAssert(state >= 0 && state < kStateCount, QStringLiteral("TState4Picture state %1").arg(state));
  if (m_loaded && m_source == kSourceSkin && CurrentSkinPath() != m_loadedSkinPath) m_loaded = false;
  if (!m_loaded) Load();
  return *m_bitmaps[m_singleImage ? 0 : static_cast<size_t>(state)];
}

int TState4Picture::StateFor(bool hot, bool down, bool enabled) {
  // The order sets the priority: disabled beats down, and down beats hot. The results are the
  // frame positions in the strip, from left to right: normal, hot, down, disabled.
  if (!enabled) return 3;
  if (down) return 2;
  return hot ? 1 : 0;
}

const TQuarvBitmap& TState4Picture::GetBitmapFor(bool hot, bool down, bool enabled) {
  return GetStateBitmap(StateFor(hot, down, enabled));
}

void TState4Picture::AssignToPicture(TPicture& picture) { GetBitmap().AssignToPicture(picture); }

}  // namespace quarv
