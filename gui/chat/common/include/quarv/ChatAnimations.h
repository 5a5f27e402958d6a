#pragma once

// The GIF animations of one text document (an editor's or a view's): the
// image resource of a key plays its GIF through a QMovie, each new frame
// (scaled to the size the resource shows) replaces the resource and the
// control's viewport repaints. At most
// kMaxRunning animations run in one document; later pictures keep their
// first frame (a conversation of hundreds of animated emoticons would
// otherwise keep as many timers busy).
//
// GUI thread only.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <map>
#include <memory>

class QBuffer;
class QMovie;
class QTextDocument;
class QWidget;

namespace quarv {

class TChatAnimations : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMaxRunning = 64;

  // The document and the widget that shows it (repainted on each frame).
  TChatAnimations(QTextDocument* document, QWidget* viewport, QObject* parent = nullptr);
  ~TChatAnimations() override;

  // Plays the GIF as the resource of the key (a key that plays already
  // starts over); false when it does not start (no animation in the bytes,
  // or kMaxRunning reached).
  bool Start(const QString& key, const QByteArray& gifBytes);
  void Stop(const QString& key);
  void Clear();
  int Count() const { return static_cast<int>(m_movies.size()); }
  bool IsRunning(const QString& key) const { return m_movies.count(key) > 0; }

 private:
  struct TEntry;
  void ShowFrame(const QString& key, QMovie* movie);

  QTextDocument* m_document;
  QPointer<QWidget> m_viewport;
  std::map<QString, std::unique_ptr<TEntry>> m_movies;
};

}  // namespace quarv
