/*
 * Saves the clipboard's contents when constructed and puts them back when destroyed. The bytes of
 * each format are copied out, because the clipboard's own data object does not survive a change of
 * contents.
 */
#include "quarv/QuarvClipboardRecall.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace quarv {

TQuarvClipboardRecall::TQuarvClipboardRecall() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data) return;
  for (const QString& format : data->formats()) m_formats.emplace_back(format, data->data(format));
  if (data->hasImage()) {
    m_image = qvariant_cast<QImage>(data->imageData());
    m_hasImage = !m_image.isNull();
  }
}

TQuarvClipboardRecall::~TQuarvClipboardRecall() {
  auto* data = new QMimeData;
  for (const auto& [format, bytes] : m_formats) data->setData(format, bytes);
  if (m_hasImage) data->setImageData(m_image);
  // The clipboard takes ownership of the data object.
  QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace quarv
