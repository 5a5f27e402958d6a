#pragma once

// The skin manager: our own skin folder format in place of a skin pack.
// A skin folder holds
//   Skin.qss   the application style sheet; a folder without it is no skin.
//              "%SkinDir%" stands for the skin folder (for url(...)
//              pictures); colours are written "#RRGGBB" or "#RGB".
//   Skin.ini   [Skin] MainColor=#RRGGBB, IconColor=#RRGGBB (the icons'
//              strokes, for the icons to read on the skin's backgrounds;
//              the hover and down looks take the main colour); one section "[Section.<Name>]" per
//              painted section with Picture=<file>, States=<frames side by
//              side: normal, hot, down, disabled>, Margins=<l,t,r,b> of
//              its nine-grid; and the values the program reads itself.
//   pictures   each may have a twice as large "<name>@2x.png" beside it,
//              drawn for dense screens: sections and the style sheet's
//              pictures take it where the screen's pixel ratio is 2.
//   Skin.png   the preview shown by the skin chooser.
//   pictures   the section pictures and those that follow the skin.
// The hue offset (degrees) and the saturation (-100 to 100, in percent)
// shift every colour of the style sheet, the main colour and the section
// pictures in HSV.
//
// GUI thread only. Applying replaces the application style sheet.

#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <vector>

#include "quarv/IconSet.h"
#include "quarv/IniImage.h"

class QPainter;
class QRectF;
class QTemporaryDir;

namespace quarv {

class TQuarvBitmap;

class TSkinManager : public QObject {
  Q_OBJECT

 public:
  // The base name of a skin's files: "Skin.qss", "Skin.ini", "Skin.png".
  static constexpr const char* kDefaultSkinName = "Skin";
  // Skin files are small; larger style sheets are refused.
  static constexpr qint64 kMaxStyleSheetBytes = 1 << 20;

  explicit TSkinManager(QObject* parent = nullptr);
  ~TSkinManager() override;

  // The folder with a trailing "/"; setting it reloads the skin.
  QString SkinDirectory() const { return m_skinDirectory; }
  void SetSkinDirectory(const QString& folder);
  QString SkinName() const { return m_skinName; }
  void SetSkinName(const QString& name);
  bool Active() const { return m_active; }
  // Inactive: nothing is applied and the style sheet is taken back.
  void SetActive(bool active);
  int HueOffset() const { return m_hueOffset; }
  void SetHueOffset(int degrees);
  int Saturation() const { return m_saturation; }
  void SetSaturation(int percent);
  bool SkinnedPopups() const { return m_skinnedPopups; }
  void SetSkinnedPopups(bool value) { m_skinnedPopups = value; }
  bool SkinStandardDialogs() const { return m_skinStandardDialogs; }
  void SetSkinStandardDialogs(bool value) { m_skinStandardDialogs = value; }

  // Nested; while any is open changes are collected, and the last end
  // applies them once.
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return m_updateCount; }

  // The folder held a style sheet.
  bool IsLoaded() const { return m_loaded; }
  // The sheet as applied: folder filled in, colours shifted.
  const QString& StyleSheet() const { return m_styleSheet; }
  bool HasIni() const { return m_hasIni; }
  const TIniImage& Ini() const { return m_ini; }
  // [Skin] MainColor shifted; the palette's highlight when absent.
  QColor MainColor() const;
  // The icon colours of the loaded skin (the icon set's own without one);
  // an active skin applies them to the shared image lists.
  TIconColors IconColors() const;

  bool HasSection(const QString& section) const;
  // Fills the whole bitmap with the background, then paints the section's
  // nine-grid over it (its hot frame when hot and the section has one). An
  // unknown section gets a plain frame in the main colour.
  void PaintSection(QImage& bitmap, const QString& section, QRgb background, bool hot) const;
  void PaintSection(QPainter& painter, const QRectF& rect, const QString& section, bool hot) const;
  // The look by frame (0 normal, 1 hot, 2 down, 3 disabled); a frame the
  // section lacks falls back to the hot one for down, else to normal.
  void PaintSectionState(QPainter& painter, const QRectF& rect, const QString& section, int state) const;

  static QRgb ShiftColor(QRgb color, int hueOffset, int saturation);
  static QImage ShiftImage(const QImage& image, int hueOffset, int saturation);

 Q_SIGNALS:
  // After a skin was (re)loaded or a colour shift took effect.
  void SkinApplied();

 private:
  struct Section {
    std::vector<std::unique_ptr<TQuarvBitmap>> frames;
    // The same frames drawn at twice the size, when the skin has them.
    std::vector<QImage> frames2x;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
  };

  void Changed();
  void Load();
  void Apply();
  void ApplyIconColors();
  void LoadSections();
  QString ProcessStyleSheet(const QString& raw);
  QString SkinFile(const QString& relative) const;
  // The section's frame drawn at the painter's density (the 2x drawing where
  // it has one), as a nine-grid over the rectangle.
  void DrawFrame(QPainter& painter, const QRectF& rect, const Section& section, size_t frame) const;

  QString m_skinDirectory;
  QString m_skinName = QString::fromLatin1(kDefaultSkinName);
  bool m_active = false;
  int m_hueOffset = 0;
  int m_saturation = 0;
  bool m_skinnedPopups = false;
  bool m_skinStandardDialogs = false;
  int m_updateCount = 0;
  bool m_pending = false;

  bool m_loaded = false;
  bool m_hasIni = false;
  QString m_rawStyleSheet;
  QString m_styleSheet;
  bool m_appliedToApp = false;
  TIniImage m_ini;
  QColor m_mainColor;
  std::map<QString, Section> m_sections;  // lower-case names
  // Shifted copies of the pictures that the style sheet names.
  std::unique_ptr<QTemporaryDir> m_shiftedPictures;
};

}  // namespace quarv
