#pragma once

// The drawing payload: the XML text of one drawing object, as members send
// it with the whiteboard's add, append and change requests and receive it in
// their data events. UTF-8 with the declaration, one element a line, four
// spaces a level, CR LF; the root element is the class name, scalar
// properties are attributes and sub-objects child elements, in the order of
// each class's published properties.
//
// A payload from another member is outside input: it is dropped, as an
// unreadable one is, when it does not parse, names no readable class (the
// root's name without regard to case), has a coordinate that is not a
// number, or asks for more work than the limits below allow. Every limit is
// checked before anything is drawn; a sender never writes a payload beyond
// them.
//
// Any thread for the line objects (see BaseMeta.h).

#include <QByteArray>
#include <QString>
#include <memory>

#include "quarv/BaseMeta.h"

namespace quarv {

class TMetaPayload {
 public:
  // A stroke batch is a few kilobytes and a long rich text some hundred;
  // anything larger only costs parsing time.
  static constexpr qsizetype kMaxBytes = 4 * 1024 * 1024;
  // Every point is stroked on each redraw of the page.
  static constexpr int kMaxPoints = 100000;
  // Pens and fonts wider than a page paint nothing a member could read,
  // and their outlines cost the more the wider they are.
  static constexpr double kMaxPenWidth = 1000;
  static constexpr double kMaxFontSize = 1000;
  // Far beyond any page; keeps every outline within what the painter
  // handles exactly.
  static constexpr double kMaxCoordinate = 1000000;

  // The object of the payload, or null when it is dropped; reason (when
  // given) tells why.
  static std::unique_ptr<TBaseMeta> Read(const char* data, qsizetype size, QString* reason = nullptr);
  static std::unique_ptr<TBaseMeta> Read(const QByteArray& payload, QString* reason = nullptr);
  // The payload of the object; empty when the object is beyond the limits.
  static QByteArray Write(const TBaseMeta& meta);
  // Whether the object's points, pen width and font sizes are within the
  // limits (non-finite numbers are outside).
  static bool WithinLimits(const TBaseMeta& meta, QString* reason = nullptr);
};

}  // namespace quarv
