#pragma once

// One picture of the picture sets: a single picture, or a strip of four
// equal frames side by side (normal, hot, down, disabled), read from the
// localized images folder or the skin folder on first use.
//
// GUI thread only.

#include <QString>
#include <array>
#include <cstdint>
#include <memory>

#include "quarv/QuarvBitmap.h"

namespace quarv {

// "Images/<file>" of the current language's folder when it exists there,
// else of the shipped data folder.
QString GetLocalizedImageFile(const QString& file);
// The folder of the skin in force: the services object's SkinPath (the
// application's copy of it), else the skin layer's, else "Default"'s.
QString CurrentSkinPath();

class TState4Picture {
 public:
  static constexpr uint8_t kSourceImages = 0;
  static constexpr uint8_t kSourceSkin = 1;
  static constexpr int kStateCount = 4;

  // Single: one picture; otherwise a strip of four equal frames side by
  // side (normal, hot, down, disabled). Nothing is loaded yet.
  explicit TState4Picture(bool singleImage);

  uint8_t Source() const { return m_source; }
  // A change clears the loaded flag.
  void SetSource(uint8_t source);
  bool SingleImage() const { return m_singleImage; }
  bool Loaded() const { return m_loaded; }
  QString Name() const { return m_name; }
  // ".png" is added on loading when the name has no extension.
  void SetName(const QString& name);

  // Loads on first use; a file that exists but cannot be read raises the
  // load error to this first caller, and the picture stays loaded (empty).
  // A skin picture loads again once the skin folder in force changed.
  const TQuarvBitmap& GetStateBitmap(int state);
  const TQuarvBitmap& GetBitmap() { return GetStateBitmap(0); }
  // 3 when disabled, else 2 when down, else 1 when hot, else 0.
  const TQuarvBitmap& GetBitmapFor(bool hot, bool down, bool enabled);
  static int StateFor(bool hot, bool down, bool enabled);
  // The normal bitmap as a PNG picture.
  void AssignToPicture(TPicture& picture);
  // The path a load reads (after the ".png" rule and the folder lookup).
  QString FilePath() const;

 private:
  void Load();

  uint8_t m_source = kSourceImages;
  bool m_singleImage;
  bool m_loaded = false;
  QString m_name;
  // The skin folder of the last load of a skin picture.
  QString m_loadedSkinPath;
  std::array<std::unique_ptr<TQuarvBitmap>, kStateCount> m_bitmaps;
};

}  // namespace quarv
