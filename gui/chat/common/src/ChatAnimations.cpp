/*
 * Plays animated GIFs inside a text document: each key has a QMovie whose frames replace the
 * document's image resource of that name, after which the viewport is repainted. Start, Stop and
 * Clear keep the map of running movies, and a movie's frame signal leads to ShowFrame.
 */
#include "quarv/ChatAnimations.h"

#include <QBuffer>
#include <QMovie>
#include <QTextDocument>
#include <QUrl>
#include <QWidget>

#include "quarv/ChatEventGuard.h"

namespace quarv {

// Members are destroyed in reverse order, so the movie goes before the buffer it reads, and the
// buffer before the bytes it points to.
struct TChatAnimations::TEntry {
  QByteArray bytes;
  std::unique_ptr<QBuffer> buffer;
  std::unique_ptr<QMovie> movie;
};

TChatAnimations::TChatAnimations(QTextDocument* document, QWidget* viewport, QObject* parent)
    : QObject(parent), m_document(document), m_viewport(viewport) {}

TChatAnimations::~TChatAnimations() { Clear(); }

bool TChatAnimations::Start(const QString& key, const QByteArray& gifBytes) {
  // A replayed key gives up its own place first, so it is not counted against kMaxRunning.
  Stop(key);
  if (gifBytes.isEmpty() || Count() >= kMaxRunning) return false;
  auto entry = std::make_unique<TEntry>();
  entry->bytes = gifBytes;
  entry->buffer = std::make_unique<QBuffer>(&entry->bytes);
  entry->buffer->open(QIODevice::ReadOnly);
  entry->movie = std::make_unique<QMovie>(entry->buffer.get(), QByteArrayLiteral("gif"));
  // A count of 0 means that Qt cannot tell, so only a sure single frame is refused.
  if (!entry->movie->isValid() || entry->movie->frameCount() == 1) return false;
  QMovie* movie = entry->movie.get();
  // start() can deliver the first frame before the map holds the entry, so the handler is given
  // the movie itself.
  connect(movie, &QMovie::frameChanged, this,
          [this, key, movie] { chatguard::RunGuarded(this, 0, [&] { ShowFrame(key, movie); }); });
  movie->start();
  m_movies[key] = std::move(entry);
  return true;
}

void TChatAnimations::Stop(const QString& key) {
  const auto it = m_movies.find(key);
  if (it == m_movies.end()) return;
  it->second->movie->stop();
  m_movies.erase(it);
}

void TChatAnimations::Clear() {
  for (auto& [key, entry] : m_movies) entry->movie->stop();
  m_movies.clear();
}

void TChatAnimations::ShowFrame(const QString& key, QMovie* movie) {
  QImage frame = movie->currentImage();
  if (frame.isNull()) return;
  // The resource holds the picture at its displayed size: frames follow it.
  const QImage shown = m_document->resource(QTextDocument::ImageResource, QUrl(key)).value<QImage>();
  if (!shown.isNull() && shown.size() != frame.size())
    frame = frame.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  m_document->addResource(QTextDocument::ImageResource, QUrl(key), frame);
  if (m_viewport != nullptr) m_viewport->update();
}

}  // namespace quarv
