// Draws the pictures of the shipped data that Palvo draws itself: those that
// tools/Pictures.txt lists (from the icons of data/Images/Icons), and the
// pictures of the two shipped skins, each at 1x and at 2x ("@2x") for dense
// screens. Run by scripts/draw-pictures.sh; the results are checked in.
//
//   palvo-draw-pictures <source folder>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTabBar>
#include <QTextStream>
#include <QTransform>
#include <QVBoxLayout>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>

#include "quarv/Graphic.h"
#include "quarv/IconSet.h"
#include "quarv/QuarvPaths.h"
#include "quarv/SkinManager.h"

namespace {

using quarv::TIconSet;

QString g_data;
int g_failures = 0;

// A picture drawn by a function at a ratio, saved at 1x and 2x.
using Drawer = std::function<void(QPainter& p, const QSizeF& size)>;

void Save(const QString& relative, const QSize& size, const Drawer& draw, bool twice = true) {
  for (int ratio : {1, 2}) {
    if (ratio == 2 && !twice) break;
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    draw(painter, QSizeF(size));
    painter.end();
    QString file = g_data + relative;
    if (ratio == 2) file.insert(file.lastIndexOf(QLatin1Char('.')), QStringLiteral("@2x"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    image.setDevicePixelRatio(1);
    // A GIF (which Qt only reads) through the program's own writer, once.
    if (relative.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive)) {
      quarv::TGraphic gif(quarv::TGraphicKind::Gif);
      gif.SetImage(image);
      QFile out(file);
      if (out.open(QIODevice::WriteOnly)) {
        gif.SaveToStream(out);
      } else {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        ++g_failures;
      }
      break;
    }
    if (!image.save(file, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
      ++g_failures;
    }
  }
}

// An icon of the set, in a colour of its own when one is given.
void DrawIcon(QPainter& p, const QString& name, const QRectF& box, const QColor& tint = QColor()) {
  const QString file = TIconSet::IconFile(name, static_cast<int>(std::min(box.width(), box.height())));
  if (file.isEmpty()) {
    std::fprintf(stderr, "no icon %s\n", qPrintable(name));
    ++g_failures;
    return;
  }
  QSvgRenderer svg(file);
  if (!tint.isValid()) {
    svg.render(&p, box);
    return;
  }
  // Tinted: the icon's shape in the colour.
  const qreal ratio = p.device()->devicePixelRatioF();
  QImage layer((box.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  layer.setDevicePixelRatio(ratio);
  layer.fill(Qt::transparent);
  QPainter lp(&layer);
  svg.render(&lp, QRectF(QPointF(0, 0), box.size()));
  lp.setCompositionMode(QPainter::CompositionMode_SourceIn);
  lp.fillRect(QRectF(QPointF(0, 0), box.size()), tint);
  lp.end();
  p.drawImage(box.topLeft(), layer);
}

QPainterPath Chevron(const QRectF& r, bool down) {
  QPainterPath path;
  if (down) {
    path.moveTo(r.left() + r.width() * 0.22, r.top() + r.height() * 0.36);
    path.lineTo(r.center().x(), r.top() + r.height() * 0.66);
    path.lineTo(r.right() - r.width() * 0.22, r.top() + r.height() * 0.36);
  } else {
    path.moveTo(r.left() + r.width() * 0.36, r.top() + r.height() * 0.22);
    path.lineTo(r.left() + r.width() * 0.66, r.center().y());
    path.lineTo(r.left() + r.width() * 0.36, r.bottom() - r.height() * 0.22);
  }
  return path;
}

void DrawChevron(QPainter& p, const QRectF& r, const QString& direction, const QColor& colour,
                 qreal width = 1.6) {
  p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  if (direction == QLatin1String("up")) {
    p.save();
    p.translate(r.center());
    p.rotate(180);
    p.translate(-r.center());
    p.drawPath(Chevron(r, true));
    p.restore();
    return;
  }
  p.drawPath(Chevron(r, direction == QLatin1String("down")));
}

// ---- the pictures that Pictures.txt lists ----

void DrawRecipe(const QString& file, const QSize& size, const QStringList& args) {
  const QString recipe = args.value(0);
  if (recipe == QLatin1String("icon")) {
    Save(
        file, size, [&](QPainter& p, const QSizeF& s) { DrawIcon(p, args.value(1), QRectF(QPointF(), s)); },
        false);
  } else if (recipe == QLatin1String("keyboard")) {
    // A small keyboard: a rounded frame over three rows of keys.
    const QColor colour(args.value(1));
    Save(file, size, [&](QPainter& p, const QSizeF& s) {
      p.setPen(QPen(colour, 1));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(QRectF(QPointF(), s).adjusted(0.5, 0.5, -0.5, -0.5), s.height() / 6, s.height() / 6);
      p.setPen(Qt::NoPen);
      p.setBrush(colour);
      const qreal key = s.height() / 7;
      for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 5; ++col)
          p.drawRect(QRectF(s.width() * (0.14 + col * 0.16), s.height() * (0.22 + row * 0.22), key, key));
      }
      p.drawRect(QRectF(s.width() * 0.3, s.height() * 0.66, s.width() * 0.4, key));
    });
  } else if (recipe == QLatin1String("spinner")) {
    // A ring of dots fading round, one picture (GIF, which Qt only reads).
    const QColor colour(args.value(1));
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPointF centre(size.width() / 2.0, size.height() / 2.0);
    const qreal radius = std::min(size.width(), size.height()) * 0.38;
    const qreal dot = std::min(size.width(), size.height()) * 0.09;
    for (int i = 0; i < 8; ++i) {
      QColor shade = colour;
      shade.setAlphaF(0.25 + 0.75 * i / 7.0);
      p.setBrush(shade);
      const qreal angle = i * M_PI / 4;
      p.drawEllipse(centre + QPointF(radius * std::cos(angle), radius * std::sin(angle)), dot, dot);
    }
    p.end();
    quarv::TGraphic gif(quarv::TGraphicKind::Gif);
    gif.SetImage(image);
    QFile out(g_data + file);
    QDir().mkpath(QFileInfo(out).absolutePath());
    if (out.open(QIODevice::WriteOnly)) {
      gif.SaveToStream(out);
    } else {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
      ++g_failures;
    }
  } else if (recipe == QLatin1String("badge")) {
    Save(
        file, size,
        [&](QPainter& p, const QSizeF& s) {
          const QRectF r(QPointF(), s);
          QLinearGradient fill(r.topLeft(), r.bottomLeft());
          const QColor colour(args.value(2));
          fill.setColorAt(0, colour.lighter(112));
          fill.setColorAt(1, colour.darker(108));
          p.setPen(Qt::NoPen);
          p.setBrush(fill);
          p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
          const qreal inset = s.width() * 0.24;
          DrawIcon(p, args.value(1), r.adjusted(inset, inset, -inset, -inset), Qt::white);
        },
        false);
  } else if (recipe == QLatin1String("strip4")) {
    Save(
        file, size,
        [&](QPainter& p, const QSizeF& s) {
          const qreal w = s.width() / 4;
          const QColor backs[] = {QColor(0, 0, 0, 0), QColor(0x2F, 0x80, 0xED, 0x33),
                                  QColor(0x2F, 0x80, 0xED, 0x66), QColor(0, 0, 0, 0)};
          for (int i = 0; i < 4; ++i) {
            const QRectF cell(i * w, 0, w, s.height());
            p.setPen(Qt::NoPen);
            p.setBrush(backs[i]);
            p.drawRoundedRect(cell.adjusted(1, 1, -1, -1), 4, 4);
            p.setOpacity(i == 3 ? 0.35 : 1.0);
            DrawIcon(p, args.value(1), cell.adjusted(4, 4, -4, -4));
            p.setOpacity(1.0);
          }
        },
        false);
  } else if (recipe == QLatin1String("chevron")) {
    Save(
        file, size,
        [&](QPainter& p, const QSizeF& s) {
          DrawChevron(p, QRectF(QPointF(), s), args.value(1), QColor(args.value(2)));
        },
        false);
  } else if (recipe == QLatin1String("balloon")) {
    // Corners of 8, a tail 9 wide 13 from the top: the nine-grid margins of
    // the picture sets (32, 13, 17, 51) hold them.
    Save(
        file, size,
        [&](QPainter& p, const QSizeF& s) {
          const bool left = args.value(1) == QLatin1String("left");
          const qreal tail = 9;
          QRectF body(left ? tail : 0.5, 0.5, s.width() - tail - 1, s.height() - 1);
          QPainterPath path;
          path.addRoundedRect(body, 8, 8);
          QPainterPath beak;
          const qreal y = 13;
          if (left) {
            beak.moveTo(body.left() + 1, y);
            beak.lineTo(0.5, y + 5);
            beak.lineTo(body.left() + 1, y + 10);
          } else {
            beak.moveTo(body.right() - 1, y);
            beak.lineTo(s.width() - 0.5, y + 5);
            beak.lineTo(body.right() - 1, y + 10);
          }
          beak.closeSubpath();
          path = path.united(beak);
          p.setPen(QPen(QColor(args.value(3)), 1));
          p.setBrush(QColor(args.value(2)));
          p.drawPath(path);
        },
        false);
  } else if (recipe == QLatin1String("box")) {
    // A message balloon's body: corners of 6 inside nine-grid margins of 8.
    Save(
        file, size,
        [&](QPainter& p, const QSizeF& s) {
          p.setPen(QPen(QColor(args.value(2)), 1));
          p.setBrush(QColor(args.value(1)));
          p.drawRoundedRect(QRectF(QPointF(), s).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        },
        false);
  } else if (recipe == QLatin1String("pointer")) {
    // A message balloon's arrow: its tip points at the avatar, its base
    // lies over the body's edge (filled, so the body's outline breaks there).
    Save(
        file, size,
        [&](QPainter& p, const QSizeF& s) {
          const bool left = args.value(1) == QLatin1String("left");
          const qreal tip = left ? 0.5 : s.width() - 0.5;
          const qreal base = left ? s.width() - 0.5 : 0.5;
          QPainterPath outline;
          outline.moveTo(base, 0.5);
          outline.lineTo(tip, s.height() / 2);
          outline.lineTo(base, s.height() - 0.5);
          QPainterPath fill = outline;
          fill.closeSubpath();
          p.setPen(Qt::NoPen);
          p.setBrush(QColor(args.value(2)));
          p.drawPath(fill);
          p.setPen(QPen(QColor(args.value(3)), 1));
          p.setBrush(Qt::NoBrush);
          p.drawPath(outline);
        },
        false);
  } else if (recipe == QLatin1String("panel")) {
    Save(
        file, size,
        [&](QPainter& p, const QSizeF& s) {
          QLinearGradient fill(0, 0, 0, s.height());
          fill.setColorAt(0, QColor(args.value(1)));
          fill.setColorAt(1, QColor(args.value(2)));
          p.fillRect(QRectF(QPointF(), s), fill);
        },
        false);
  } else if (recipe == QLatin1String("welcome")) {
    Save(
        file, size,
        [&](QPainter& p, const QSizeF& s) {
          // Soft rings around the centre where the grey avatar sits.
          const QPointF c(s.width() / 2, s.height() / 2 - 32);
          QColor ring(args.value(1));
          for (int i = 5; i >= 1; --i) {
            ring.setAlpha(28 + 14 * (5 - i));
            p.setPen(QPen(ring, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(c, 40.0 * i, 40.0 * i);
          }
        },
        false);
  } else if (recipe == QLatin1String("idle")) {
    // A camera's picture while no video shows: a soft gradient with the
    // icon, pale, in the middle.
    Save(
        file, size,
        [&](QPainter& p, const QSizeF& s) {
          QLinearGradient fill(0, 0, 0, s.height());
          fill.setColorAt(0, QColor(args.value(2)));
          fill.setColorAt(1, QColor(args.value(3)));
          p.fillRect(QRectF(QPointF(), s), fill);
          const qreal icon = s.height() * 0.36;
          QColor tint(Qt::white);
          tint.setAlpha(150);
          DrawIcon(p, args.value(1), QRectF((s.width() - icon) / 2, (s.height() - icon) / 2, icon, icon),
                   tint);
        },
        false);
  } else if (recipe == QLatin1String("banner")) {
    // The About box's banner: the accent in a soft sweep, rings of light at
    // the right, the product's mark (two speech balloons) and its name.
    const QColor colour(args.value(1));
    const QString title = args.value(2);
    Save(
        file, size,
        [&](QPainter& p, const QSizeF& s) {
          QLinearGradient sweep(0, 0, s.width(), s.height());
          sweep.setColorAt(0, colour.darker(125));
          sweep.setColorAt(1, colour.lighter(118));
          p.fillRect(QRectF(QPointF(), s), sweep);
          QColor light(Qt::white);
          for (int i = 0; i < 4; ++i) {
            light.setAlpha(18 + 8 * i);
            p.setPen(QPen(light, 1.2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(s.width() - 40, s.height() * 0.9), 30.0 + 22 * i, 30.0 + 22 * i);
          }
          // The mark: a white balloon, a second one behind it, three dots.
          const qreal h = s.height() * 0.56;
          const QRectF back(16 + h * 0.42, (s.height() - h) / 2 - h * 0.12, h, h * 0.8);
          const QRectF front(16, (s.height() - h) / 2 + h * 0.1, h, h * 0.8);
          QColor shade(Qt::white);
          shade.setAlpha(110);
          p.setPen(Qt::NoPen);
          p.setBrush(shade);
          p.drawRoundedRect(back, h * 0.3, h * 0.3);
          p.setBrush(Qt::white);
          QPainterPath balloon;
          balloon.addRoundedRect(front, h * 0.3, h * 0.3);
          QPainterPath tail;
          tail.moveTo(front.left() + h * 0.2, front.bottom() - 1);
          tail.lineTo(front.left() + h * 0.12, front.bottom() + h * 0.22);
          tail.lineTo(front.left() + h * 0.42, front.bottom() - 1);
          tail.closeSubpath();
          p.drawPath(balloon.united(tail));
          p.setBrush(colour);
          for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(front.left() + h * (0.28 + 0.22 * i), front.center().y()), h * 0.07,
                          h * 0.07);
          QFont font(QStringLiteral("DejaVu Sans"));
          font.setPixelSize(static_cast<int>(s.height() * 0.42));
          font.setBold(true);
          p.setFont(font);
          p.setPen(Qt::white);
          p.drawText(QRectF(back.right() + 14, 0, s.width(), s.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     title);
        },
        false);
  } else if (recipe == QLatin1String("hand")) {
    // A raised hand for the whiteboard, a Windows bitmap of four exact
    // colours: magenta where it is transparent, the fill colour where it
    // takes the hand's colour, the outline, and a white cuff. Drawn without
    // antialiasing and snapped to those colours, so no blended pixel is left
    // that neither the recolouring nor the transparency would find.
    const QColor fill(args.value(1));
    const QColor outline(args.value(2));
    QImage layer(size, QImage::Format_ARGB32);
    layer.fill(Qt::transparent);
    QPainter p(&layer);
    const qreal w = size.width();
    const qreal h = size.height();
    QPainterPath hand;
    hand.addRoundedRect(QRectF(w * 0.24, h * 0.42, w * 0.52, h * 0.40), w * 0.12, w * 0.12);
    const qreal finger = w * 0.115;
    const qreal tops[] = {0.16, 0.08, 0.10, 0.18};
    for (int i = 0; i < 4; ++i) {
      QPainterPath part;
      part.addRoundedRect(QRectF(w * 0.245 + i * (finger + w * 0.012), h * tops[i], finger, h * 0.48),
                          finger / 2, finger / 2);
      hand = hand.united(part);
    }
    QPainterPath thumb;
    thumb.addRoundedRect(QRectF(-finger / 2, -h * 0.26, finger, h * 0.30), finger / 2, finger / 2);
    hand = hand.united(QTransform().translate(w * 0.27, h * 0.62).rotate(-40).map(thumb));
    p.setPen(QPen(outline, std::max<qreal>(1.5, w / 24), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(hand);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(w * 0.27, h * 0.80, w * 0.46, h * 0.14), w * 0.04, w * 0.04);
    p.end();
    const QColor palette[] = {fill, outline, QColor(Qt::white)};
    QImage bitmap(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
      for (int x = 0; x < size.width(); ++x) {
        const QColor c = QColor::fromRgba(layer.pixel(x, y));
        QColor chosen(Qt::magenta);
        if (c.alpha() >= 128) {
          int best = INT_MAX;
          for (const QColor& candidate : palette) {
            const int d = std::abs(candidate.red() - c.red()) + std::abs(candidate.green() - c.green()) +
                          std::abs(candidate.blue() - c.blue());
            if (d < best) {
              best = d;
              chosen = candidate;
            }
          }
        }
        bitmap.setPixel(x, y, chosen.rgb());
      }
    }
    QDir().mkpath(QFileInfo(g_data + file).absolutePath());
    if (!bitmap.save(g_data + file, "BMP")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
      ++g_failures;
    }
  } else if (recipe == QLatin1String("cursor")) {
    // A whiteboard tool's cursor on 32 x 32: the pens write with their tip
    // at the bottom left (2, 29); the shapes, the range and the eraser
    // centre a cross on (15, 15) with the shape beside it. Dark lines with
    // a white rim, so it shows on every page.
    const QString kind = args.value(1);
    const QColor colour(args.value(2));
    Save(file, size, [&](QPainter& p, const QSizeF& s) {
      const qreal u = s.width() / 32;
      auto rimmed = [&](const QPainterPath& path, const QColor& line, const QBrush& fill, qreal width) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, width + 2 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
        p.setBrush(fill);
        p.setPen(QPen(line, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
      };
      if (kind == QLatin1String("pen") || kind == QLatin1String("highlighter") ||
          kind == QLatin1String("laser")) {
        // A pencil along the diagonal, its tip on the hot spot.
        QPainterPath body;
        const qreal half = (kind == QLatin1String("highlighter") ? 4.5 : 3.2) * u;
        body.moveTo(2 * u, 29 * u);
        body.lineTo(6 * u + half, 29 * u - 4 * u - half * 0.2);
        body.lineTo(27 * u, 8 * u);
        body.lineTo(24 * u, 5 * u);
        body.lineTo(6 * u - half * 0.2, 25 * u - half);
        body.closeSubpath();
        rimmed(body, QColor(0x33, 0x33, 0x33), colour, 1.2 * u);
        QPainterPath tip;
        tip.moveTo(2 * u, 29 * u);
        tip.lineTo(5 * u, 28 * u);
        tip.lineTo(3 * u, 26 * u);
        tip.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x22, 0x22, 0x22));
        p.drawPath(tip);
        if (kind == QLatin1String("laser")) {
          p.setBrush(colour);
          p.drawEllipse(QPointF(26 * u, 26 * u), 3.5 * u, 3.5 * u);
        }
        return;
      }
      QPainterPath cross;
      cross.moveTo(15 * u, 7 * u);
      cross.lineTo(15 * u, 23 * u);
      cross.moveTo(7 * u, 15 * u);
      cross.lineTo(23 * u, 15 * u);
      if (kind == QLatin1String("eraser")) {
        QPainterPath ring;
        ring.addEllipse(QPointF(15 * u, 15 * u), 9 * u, 9 * u);
        rimmed(ring, QColor(0x33, 0x33, 0x33), Qt::NoBrush, 1.4 * u);
        rimmed(cross, QColor(0x33, 0x33, 0x33), Qt::NoBrush, 1 * u);
        return;
      }
      rimmed(cross, QColor(0x22, 0x22, 0x22), Qt::NoBrush, 1.2 * u);
      const QRectF badge(19 * u, 19 * u, 11 * u, 9 * u);
      QPainterPath shape;
      if (kind == QLatin1String("line")) {
        shape.moveTo(badge.bottomLeft());
        shape.lineTo(badge.topRight());
      } else if (kind == QLatin1String("rectangle") || kind == QLatin1String("range")) {
        shape.addRect(badge);
      } else if (kind == QLatin1String("roundrect")) {
        shape.addRoundedRect(badge, 3 * u, 3 * u);
      } else {
        shape.addEllipse(badge);
      }
      if (kind == QLatin1String("range")) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 3 * u));
        p.drawPath(shape);
        p.setPen(QPen(colour, 1.4 * u, Qt::DashLine));
        p.drawPath(shape);
        return;
      }
      rimmed(shape, colour, Qt::NoBrush, 1.6 * u);
    });
  } else {
    std::fprintf(stderr, "unknown recipe %s for %s\n", qPrintable(recipe), qPrintable(file));
    ++g_failures;
  }
}

void DrawListedPictures(const QString& listFile) {
  QFile list(listFile);
  if (!list.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(listFile));
    ++g_failures;
    return;
  }
  QTextStream text(&list);
  while (!text.atEnd()) {
    const QString line = text.readLine().trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList wh = parts.value(1).split(QLatin1Char('x'));
    DrawRecipe(parts.value(0), QSize(wh.value(0).toInt(), wh.value(1).toInt()), parts.mid(2));
  }
}

// ---- the skins ----

struct Palette {
  QString name;
  QColor face;   // window background
  QColor panel;  // raised panels, tab bars
  QColor base;   // edit and list background
  QColor text;
  QColor line;  // frames
  QColor accent;
  QColor accentText;  // text on the accent
  QColor soft;        // light accent (hover, selection)
  QColor disabled;
  qreal buttonRadius;
  bool dark;  // the login skin's design: pills, cards, underlined edits
  // Light pictures on dark surfaces in the default skin's design (the
  // "Dark" skin); false for the light skin.
  bool darkSurfaces = false;
};

const Palette kDefault{QStringLiteral("Default"),
                       QColor(0xF4F6F9),
                       QColor(0xEAEEF3),
                       QColor(0xFFFFFF),
                       QColor(0x1F2933),
                       QColor(0xB8C2CC),
                       QColor(0x2F80ED),
                       QColor(0xFFFFFF),
                       QColor(0xDCE9FB),
                       QColor(0xB8C2CC),
                       4,
                       false};
const Palette kLogin{QStringLiteral("Login"),
                     QColor(0x141F2E),
                     QColor(0x1B293C),
                     QColor(0x0F1824),
                     QColor(0xE6EBF2),
                     QColor(0x3A4D66),
                     QColor(0x2F80ED),
                     QColor(0xFFFFFF),
                     QColor(0x1F344F),
                     QColor(0x52637A),
                     6,
                     true};

// ---- the dark variant of the default skin ----
// Its colours come from the default skin's, so that the two stay one design:
// surfaces and lines turn dark (the lightest the darkest), text turns light,
// the accent stays.

// The hue and saturation greys take on dark surfaces: the accent's blue, faint.
constexpr qreal kDarkGreyHue = 214.0 / 360.0;
constexpr qreal kDarkGreySaturation = 0.14;

bool IsAccent(const QColor& c) {
  return c.hslSaturationF() >= 0.55 && c.lightnessF() >= 0.35 && c.lightnessF() <= 0.7;
}

// A surface, line or tint of the default skin in the dark skin.
QColor DarkSurface(const QColor& c) {
  if (IsAccent(c) || c.lightnessF() < 0.3) return c;
  const qreal lightness = 0.09 + std::pow(1.0 - c.lightnessF(), 0.7) * 0.6;
  // Greys (white above all) take the accent's blue hue, faintly, as the
  // default skin's tinted surfaces do.
  const bool grey = c.hslSaturationF() < 0.05;
  QColor out = QColor::fromHslF(grey ? kDarkGreyHue : c.hslHueF(),
                                grey ? kDarkGreySaturation : std::min<qreal>(c.hslSaturationF(), 0.45),
                                lightness, c.alphaF());
  return out.toRgb();
}

// A text colour of the default skin in the dark skin.
QColor DarkText(const QColor& c) {
  if (IsAccent(c)) {
    QColor out = QColor::fromHslF(c.hslHueF(), c.hslSaturationF(), std::max<qreal>(c.lightnessF(), 0.66));
    return out.toRgb();
  }
  const qreal l = c.lightnessF();
  // White on the accent stays white; dark text turns light, grey text dimmer.
  const qreal lightness = l >= 0.85 ? l : l >= 0.55 ? 1.1 - l : 0.93 - l * 0.5;
  return QColor::fromHslF(c.hslHueF() < 0 ? 0 : c.hslHueF(), std::min<qreal>(c.hslSaturationF(), 0.2),
                          lightness, c.alphaF())
      .toRgb();
}

// The default skin's style sheet with each colour turned dark: those of
// text properties ("color", "selection-color") as text, the others as
// surfaces. A line marked "same in every skin" keeps its colours; one marked
// "dark skin: #RRGGBB" takes that colour instead (the chat paper: dimmed on
// dark surfaces, still light enough for the senders' own text colours).
QString DarkStyleSheet(const QString& light) {
  static const QRegularExpression colour(QStringLiteral("#([0-9A-Fa-f]{6}|[0-9A-Fa-f]{3})\\b"));
  static const QRegularExpression darkValue(
      QStringLiteral("^(.*?)#[0-9A-Fa-f]{6}(.*)/\\* dark skin: (#[0-9A-Fa-f]{6}) \\*/\\s*$"));
  QStringList lines = light.split(QLatin1Char('\n'));
  for (QString& line : lines) {
    if (line.contains(QLatin1String("/* same in every skin */"))) continue;
    if (const QRegularExpressionMatch m = darkValue.match(line); m.hasMatch()) {
      line = m.captured(1) + m.captured(3) + m.captured(2).trimmed();
      continue;
    }
    const QString property = line.section(QLatin1Char(':'), 0, 0).trimmed();
    const bool text = property == QLatin1String("color") || property == QLatin1String("selection-color");
    QString out;
    qsizetype at = 0;
    for (const QRegularExpressionMatch& m : colour.globalMatch(line)) {
      out += line.mid(at, m.capturedStart() - at);
      const QColor c(m.captured(0));
      out += (text ? DarkText(c) : DarkSurface(c)).name(QColor::HexRgb).toUpper();
      at = m.capturedEnd();
    }
    line = out + line.mid(at);
  }
  return lines.join(QLatin1Char('\n'));
}

void WriteText(const QString& relative, const QString& text) {
  QFile out(g_data + relative);
  QDir().mkpath(QFileInfo(out).absolutePath());
  if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(relative));
    ++g_failures;
  }
}

QString ReadText(const QString& relative) {
  QFile in(g_data + relative);
  if (!in.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(relative));
    ++g_failures;
    return {};
  }
  return QString::fromUtf8(in.readAll());
}

// The "Dark" skin's style sheet and values from the default skin's.
void DeriveDarkSkin() {
  QString sheet = DarkStyleSheet(ReadText(QStringLiteral("Skins/Default/Skin.qss")));
  sheet.replace(
      QStringLiteral("/* The \"Default\" skin: light, calm surfaces and a blue accent."),
      QStringLiteral("/* The \"Dark\" skin: the default skin on dark surfaces, with its blue accent.\n"
                     "   Made from the default skin's style sheet by palvo-draw-pictures\n"
                     "   (scripts/draw-pictures.sh): change that one, then draw again."));
  WriteText(QStringLiteral("Skins/Dark/Skin.qss"), sheet);
  QString ini = ReadText(QStringLiteral("Skins/Default/Skin.ini"));
  ini.replace(QStringLiteral("Name=Default"), QStringLiteral("Name=Dark"));
  static const QRegularExpression iconColour(QStringLiteral("IconColor=(#[0-9A-Fa-f]{6})"));
  const QRegularExpressionMatch icon = iconColour.match(ini);
  if (icon.hasMatch())
    ini.replace(icon.captured(0), QStringLiteral("IconColor=") +
                                      DarkText(QColor(icon.captured(1))).name(QColor::HexRgb).toUpper());
  // The data-sharing tab bar's colour is written $00BBGGRR.
  static const QRegularExpression tabColour(QStringLiteral("Tab\\.BgColor=\\$00([0-9A-Fa-f]{6})"));
  const QRegularExpressionMatch tab = tabColour.match(ini);
  if (tab.hasMatch()) {
    const QString bgr = tab.captured(1);
    const QColor dark = DarkSurface(QColor(QLatin1Char('#') + bgr.mid(4, 2) + bgr.mid(2, 2) + bgr.mid(0, 2)));
    const QString rgb = dark.name(QColor::HexRgb).mid(1).toUpper();
    ini.replace(tab.captured(0),
                QStringLiteral("Tab.BgColor=$00") + rgb.mid(4, 2) + rgb.mid(2, 2) + rgb.mid(0, 2));
  }
  WriteText(QStringLiteral("Skins/Dark/Skin.ini"), ini);
}

Palette DarkPalette() {
  Palette dark = kDefault;
  dark.name = QStringLiteral("Dark");
  dark.face = DarkSurface(kDefault.face);
  dark.panel = DarkSurface(kDefault.panel);
  dark.base = DarkSurface(kDefault.base);
  dark.text = DarkText(kDefault.text);
  dark.line = DarkSurface(kDefault.line);
  dark.soft = DarkSurface(kDefault.soft);
  dark.disabled = DarkSurface(kDefault.disabled);
  dark.darkSurfaces = true;
  return dark;
}

// A rounded frame: the fill and a 1-pixel line inside the box.
void Frame(QPainter& p, const QRectF& r, qreal radius, const QBrush& fill, const QColor& line,
           qreal lineWidth = 1) {
  p.setPen(line.isValid() ? QPen(line, lineWidth) : Qt::NoPen);
  p.setBrush(fill);
  const qreal half = lineWidth / 2;
  p.drawRoundedRect(r.adjusted(half, half, -half, -half), radius, radius);
}

QBrush Vertical(const QSizeF& s, const QColor& top, const QColor& bottom) {
  QLinearGradient g(0, 0, 0, s.height());
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  return g;
}

void DrawButtons(const Palette& c) {
  const QString dir = QStringLiteral("Skins/%1/Controls/").arg(c.name);
  // Nine-grids: the radius plus a pixel each side, a few pixels of middle.
  const int side = static_cast<int>(std::ceil(c.buttonRadius)) + 2;
  const QSize size(side * 2 + 4, side * 2 + 4);
  const bool darkShades = c.dark || c.darkSurfaces;
  const QColor top = darkShades ? c.panel.lighter(125) : c.base;
  const QColor bottom = darkShades ? c.panel : c.face.darker(102);
  auto button = [&](const QString& file, const QBrush& fill, const QColor& line) {
    Save(dir + file, size,
         [&](QPainter& p, const QSizeF& s) { Frame(p, QRectF(QPointF(), s), c.buttonRadius, fill, line); });
  };
  button(QStringLiteral("button.png"), Vertical(size, top, bottom), c.line);
  button(QStringLiteral("button-hover.png"), Vertical(size, darkShades ? top.lighter(115) : c.base, c.soft),
         c.accent);
  button(QStringLiteral("button-pressed.png"), c.soft, c.accent.darker(110));
  button(QStringLiteral("button-disabled.png"), c.dark ? c.face : c.face, c.disabled);
  button(QStringLiteral("button-default.png"), Vertical(size, c.accent.lighter(108), c.accent.darker(104)),
         c.accent.darker(115));
  button(QStringLiteral("button-default-hover.png"), Vertical(size, c.accent.lighter(118), c.accent),
         c.accent.darker(125));
  // Edits of a dark skin: a soft body over a line at the bottom, brighter with the focus.
  const QSize edit(16, 16);
  for (const auto& [file, line] : {std::pair{QStringLiteral("edit.png"), c.line},
                                   std::pair{QStringLiteral("edit-hover.png"), c.line.lighter(140)},
                                   std::pair{QStringLiteral("edit-focus.png"), c.accent}}) {
    Save(dir + file, edit, [&, line = line](QPainter& p, const QSizeF& s) {
      Frame(p, QRectF(QPointF(), s), 5, c.dark ? c.base : c.base, QColor());
      p.fillRect(QRectF(0, s.height() - 2, s.width(), 2), line);
    });
  }
}

void DrawIndicators(const Palette& c) {
  const QString dir = QStringLiteral("Skins/%1/Controls/").arg(c.name);
  const QSize size(16, 16);
  const qreal radius = c.dark ? 5 : 3;
  struct State {
    const char* suffix;
    QColor line;
    QColor fill;
    QColor mark;
  };
  const bool darkShades = c.dark || c.darkSurfaces;
  const State checks[] = {{"", darkShades ? c.line.lighter(140) : QColor(0x8A99A8), c.base, c.accentText},
                          {"-hover", c.accent, c.dark ? c.base : c.soft.lighter(104), c.accentText},
                          {"-disabled", c.disabled, c.face, c.disabled}};
  for (const State& st : checks) {
    const QString suffix = QLatin1String(st.suffix);
    Save(dir + QStringLiteral("check-unchecked%1.png").arg(suffix), size, [&](QPainter& p, const QSizeF& s) {
      Frame(p, QRectF(QPointF(), s).adjusted(1, 1, -1, -1), radius, st.fill, st.line);
    });
    const QColor on = suffix == QLatin1String("-disabled") ? c.disabled
                      : suffix == QLatin1String("-hover")  ? c.accent.darker(110)
                                                           : c.accent;
    Save(dir + QStringLiteral("check-checked%1.png").arg(suffix), size, [&](QPainter& p, const QSizeF& s) {
      Frame(p, QRectF(QPointF(), s).adjusted(1, 1, -1, -1), radius, on, on);
      p.setPen(
          QPen(c.dark ? c.accentText : QColor(Qt::white), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      QPainterPath tick;
      tick.moveTo(4.4, 8.2);
      tick.lineTo(7.0, 10.7);
      tick.lineTo(11.7, 5.5);
      p.setBrush(Qt::NoBrush);
      p.drawPath(tick);
    });
    Save(dir + QStringLiteral("check-indeterminate%1.png").arg(suffix), size,
         [&](QPainter& p, const QSizeF& s) {
           Frame(p, QRectF(QPointF(), s).adjusted(1, 1, -1, -1), radius, on, on);
           p.setPen(QPen(c.dark ? c.accentText : QColor(Qt::white), 1.8, Qt::SolidLine, Qt::RoundCap));
           p.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
         });
    Save(dir + QStringLiteral("radio-unchecked%1.png").arg(suffix), size, [&](QPainter& p, const QSizeF& s) {
      p.setPen(QPen(st.line, 1));
      p.setBrush(st.fill);
      p.drawEllipse(QRectF(QPointF(), s).adjusted(1.5, 1.5, -1.5, -1.5));
    });
    Save(dir + QStringLiteral("radio-checked%1.png").arg(suffix), size, [&](QPainter& p, const QSizeF& s) {
      p.setPen(QPen(on, 1));
      p.setBrush(c.dark ? c.base : st.fill);
      const QRectF r = QRectF(QPointF(), s).adjusted(1.5, 1.5, -1.5, -1.5);
      p.drawEllipse(r);
      p.setPen(Qt::NoPen);
      p.setBrush(on);
      p.drawEllipse(r.center(), 3.6, 3.6);
    });
  }
  // Arrows: drop-downs, spin boxes, tree branches, scroll bars.
  for (const char* direction : {"down", "up", "right"}) {
    for (const auto& [suffix, colour] : {std::pair{QString(), darkShades ? c.text : QColor(0x52606D)},
                                         std::pair{QStringLiteral("-disabled"), c.disabled}}) {
      Save(dir + QStringLiteral("arrow-%1%2.png").arg(QLatin1String(direction), suffix), QSize(12, 12),
           [&, colour = colour](QPainter& p, const QSizeF& s) {
             DrawChevron(p, QRectF(QPointF(), s), QLatin1String(direction), colour, 1.5);
           });
    }
  }
  // The selected tab: a pill of the accent (6 pixel corners around a
  // stretchable middle), or a line of the accent under a light top.
  const QSize tabSize = c.dark ? QSize(16, 16) : QSize(12, 12);
  Save(dir + QStringLiteral("tab-selected.png"), tabSize, [&](QPainter& p, const QSizeF& s) {
    if (c.dark) {
      Frame(p, QRectF(QPointF(), s), 6, c.accent, QColor());
    } else {
      p.fillRect(QRectF(0, 0, s.width(), s.height() - 2), c.base);
      p.fillRect(QRectF(0, s.height() - 2, s.width(), 2), c.accent);
    }
  });
}

void DrawSections(const Palette& c) {
  const QString dir = QStringLiteral("Skins/%1/Sections/").arg(c.name);
  // ALPHAEDIT: normal and hot frames of an edit.
  Save(dir + QStringLiteral("Edit.png"), QSize(24, 12), [&](QPainter& p, const QSizeF&) {
    Frame(p, QRectF(0, 0, 12, 12), 3, c.base, c.line);
    Frame(p, QRectF(12, 0, 12, 12), 3, c.base, c.accent);
  });
  // ConfDataOpTabButton: normal, hot, down.
  Save(dir + QStringLiteral("TabButton.png"), QSize(48, 24), [&](QPainter& p, const QSizeF&) {
    Frame(p, QRectF(0, 0, 16, 24), 4, Vertical(QSizeF(16, 24), c.panel, c.face), c.line);
    Frame(p, QRectF(16, 0, 16, 24), 4, Vertical(QSizeF(16, 24), c.base, c.soft), c.accent);
    Frame(p, QRectF(32, 0, 16, 24), 4, c.soft, c.accent);
  });
  // ConfDataOpTabButtonClose: normal and hot crosses.
  Save(dir + QStringLiteral("TabButtonClose.png"), QSize(24, 12), [&](QPainter& p, const QSizeF&) {
    for (int i = 0; i < 2; ++i) {
      const QRectF r(12 * i + 3, 3, 6, 6);
      p.setPen(QPen(i ? c.accent : c.line.darker(120), 1.4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(r.topLeft(), r.bottomRight());
      p.drawLine(r.topRight(), r.bottomLeft());
    }
  });
  // BUTTON: normal, hot, down, disabled (the icon buttons and tabs).
  Save(dir + QStringLiteral("Button.png"), QSize(48, 12), [&](QPainter& p, const QSizeF&) {
    Frame(p, QRectF(0, 0, 12, 12), 3, c.dark ? c.panel : c.base, c.line);
    Frame(p, QRectF(12, 0, 12, 12), 3, c.dark ? c.panel.lighter(120) : c.soft.lighter(105), c.accent);
    Frame(p, QRectF(24, 0, 12, 12), 3, c.soft, c.accent.darker(110));
    Frame(p, QRectF(36, 0, 12, 12), 3, c.face, c.disabled);
  });
  // The borderless windows' own caption buttons (FormMinBtn, FormMaxBtn,
  // FormRestoreBtn, FormCloseBtn, FormOptionsBtn): normal, hot, down,
  // disabled; closing turns red under the pointer.
  for (const auto& [fileName, iconName] :
       {std::pair{"FormMinBtn", "window-minimize"}, std::pair{"FormMaxBtn", "view-fullscreen"},
        std::pair{"FormRestoreBtn", "window-restore"}, std::pair{"FormCloseBtn", ""},
        std::pair{"FormOptionsBtn", "configure"}}) {
    const QString icon = QLatin1String(iconName);
    const bool close = QLatin1String(fileName) == QLatin1String("FormCloseBtn");
    Save(dir + QLatin1String(fileName) + QStringLiteral(".png"), QSize(112, 24),
         [&](QPainter& p, const QSizeF&) {
           const QColor backs[] = {QColor(Qt::transparent), close ? QColor(0xE8, 0x4A, 0x4A) : c.soft,
                                   close ? QColor(0xC6, 0x34, 0x34) : c.soft.darker(110),
                                   QColor(Qt::transparent)};
           const QColor glyphs[] = {c.text, close ? QColor(Qt::white) : c.accent,
                                    close ? QColor(Qt::white) : c.accent, c.disabled};
           for (int i = 0; i < 4; ++i) {
             const QRectF cell(28 * i, 0, 28, 24);
             p.setPen(Qt::NoPen);
             p.setBrush(backs[i]);
             p.drawRect(cell);
             if (close) {
               // A plain cross: the icon set's cancel sign reads as "forbidden".
               const QRectF x(cell.center() - QPointF(4.5, 4.5), QSizeF(9, 9));
               p.setPen(QPen(glyphs[i], 1.5, Qt::SolidLine, Qt::RoundCap));
               p.drawLine(x.topLeft(), x.bottomRight());
               p.drawLine(x.topRight(), x.bottomLeft());
             } else {
               DrawIcon(p, icon, QRectF(cell.center() - QPointF(8, 8), QSizeF(16, 16)), glyphs[i]);
             }
           }
         });
  }
  // LoginDeleteBtn: the saved-account row's delete cross, normal, hot and down.
  Save(dir + QStringLiteral("LoginDeleteBtn.png"), QSize(45, 15), [&](QPainter& p, const QSizeF&) {
    const QColor fills[] = {QColor(Qt::transparent), c.soft, c.accent};
    const QColor lines[] = {QColor(0x8A99A8), c.accent.darker(115), QColor(Qt::white)};
    for (int i = 0; i < 3; ++i) {
      const QRectF r(15 * i + 0.5, 0.5, 14, 14);
      p.setPen(Qt::NoPen);
      p.setBrush(fills[i]);
      p.drawEllipse(r);
      p.setPen(QPen(lines[i], 1.4, Qt::SolidLine, Qt::RoundCap));
      const QRectF x = r.adjusted(4.5, 4.5, -4.5, -4.5);
      p.drawLine(x.topLeft(), x.bottomRight());
      p.drawLine(x.topRight(), x.bottomLeft());
    }
  });
}

void DrawSkinPictures(const Palette& c) {
  const QString dir = QStringLiteral("Skins/%1/").arg(c.name);
  Save(dir + QStringLiteral("FrozenGroupBg.png"), QSize(8, 8),
       [&](QPainter& p, const QSizeF& s) { p.fillRect(QRectF(QPointF(), s), c.panel); });
  Save(dir + QStringLiteral("GroupBk.png"), QSize(8, 24),
       [&](QPainter& p, const QSizeF& s) { p.fillRect(QRectF(QPointF(), s), Vertical(s, c.panel, c.face)); });
  // ConfUserListBg: normal, hot, down, disabled rows.
  Save(dir + QStringLiteral("ConfUserListBg.png"), QSize(32, 24), [&](QPainter& p, const QSizeF& s) {
    const QColor fills[] = {c.base, c.soft.lighter(c.dark ? 100 : 106), c.soft, c.face};
    for (int i = 0; i < 4; ++i) p.fillRect(QRectF(8 * i, 0, 8, s.height()), fills[i]);
  });
  // MixerCover: an empty cell of a mixed video, black in every skin (the
  // picture under it may be any colour), a dim camera in its middle; the
  // cover paints the cell's number over it.
  Save(dir + QStringLiteral("MixerCover.png"), QSize(160, 120), [&](QPainter& p, const QSizeF& s) {
    p.fillRect(QRectF(QPointF(), s), Qt::black);
    const QPointF mid(s.width() / 2, s.height() / 2);
    p.setPen(QPen(QColor(0x3C, 0x3C, 0x3C), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(mid + QPointF(-26, -15), QSizeF(36, 30)), 5, 5);
    QPainterPath lens;
    lens.moveTo(mid + QPointF(14, -5));
    lens.lineTo(mid + QPointF(26, -12));
    lens.lineTo(mid + QPointF(26, 12));
    lens.lineTo(mid + QPointF(14, 5));
    lens.closeSubpath();
    p.drawPath(lens);
  });
}

// The chooser's preview of a skin: a grab of a small sample window (a
// contact list with its header, search box, tabs and buttons) in that skin,
// made once the skin's pictures are drawn. Its size is the chooser's cell
// less its margins; the window is laid out at twice that and scaled down.
void DrawSkinThumbnail(const QString& skin) {
  constexpr int kThumbWidth = 134;
  constexpr int kThumbHeight = 137;
  quarv::TSkinManager manager;
  manager.SetSkinDirectory(g_data + QStringLiteral("Skins/%1/").arg(skin));
  manager.SetSkinName(QString::fromLatin1(quarv::TSkinManager::kDefaultSkinName));
  manager.SetActive(true);
  QDialog sample;
  sample.setProperty("SkinSection", QStringLiteral("FORM"));
  sample.resize(kThumbWidth * 2, kThumbHeight * 2);
  auto* layout = new QVBoxLayout(&sample);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* top = new QFrame(&sample);
  top->setProperty("SkinSection", QStringLiteral("IMMAINTOPPANEL"));
  auto* identity = new QHBoxLayout(top);
  auto* avatar = new QLabel(top);
  avatar->setPixmap(QPixmap::fromImage(QImage(g_data + QStringLiteral("Avatars/Blue.png"))
                                           .scaled(44, 44, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  auto* names = new QVBoxLayout;
  auto* name = new QLabel(QStringLiteral("Alice Chen"), top);
  QFont bold = name->font();
  bold.setBold(true);
  name->setFont(bold);
  names->addWidget(name);
  names->addWidget(new QLabel(QStringLiteral("Product lead"), top));
  identity->addWidget(avatar);
  identity->addLayout(names, 1);
  layout->addWidget(top);
  auto* body = new QWidget(&sample);
  auto* inner = new QVBoxLayout(body);
  auto* search = new QLineEdit(body);
  search->setPlaceholderText(QStringLiteral("Search"));
  inner->addWidget(search);
  auto* tabs = new QTabBar(body);
  for (const QString& icon :
       {QStringLiteral("im-user"), QStringLiteral("system-users"), QStringLiteral("view-history")})
    tabs->addTab(TIconSet::Icon(icon), QString());
  inner->addWidget(tabs);
  auto* list = new QListWidget(body);
  for (const QString& contact : {QStringLiteral("Bob"), QStringLiteral("Carol"), QStringLiteral("Dan")})
    list->addItem(new QListWidgetItem(TIconSet::Icon(QStringLiteral("im-user")), contact));
  list->setCurrentRow(0);
  inner->addWidget(list, 1);
  auto* check = new QCheckBox(QStringLiteral("Online"), body);
  check->setChecked(true);
  inner->addWidget(check);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* ok = new QPushButton(QStringLiteral("OK"), body);
  ok->setDefault(true);
  buttons->addWidget(ok);
  buttons->addWidget(new QPushButton(QStringLiteral("Cancel"), body));
  inner->addLayout(buttons);
  layout->addWidget(body, 1);
  sample.show();
  QCoreApplication::processEvents();
  const QImage grab = sample.grab().toImage().scaled(kThumbWidth, kThumbHeight, Qt::IgnoreAspectRatio,
                                                     Qt::SmoothTransformation);
  sample.hide();
  const QString file = g_data + QStringLiteral("Skins/%1/Skin.png").arg(skin);
  if (!grab.save(file, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    ++g_failures;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: palvo-draw-pictures <source folder>\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  g_data = QDir(QString::fromLocal8Bit(argv[1])).absoluteFilePath(QStringLiteral("data")) + QLatin1Char('/');
  quarv::paths::SetShippedDataDir(g_data);
  DrawListedPictures(QDir(QString::fromLocal8Bit(argv[1]))
                         .absoluteFilePath(QStringLiteral("gui/foundation/tools/Pictures.txt")));
  DeriveDarkSkin();
  for (const Palette& palette : {kDefault, kLogin, DarkPalette()}) {
    DrawButtons(palette);
    DrawIndicators(palette);
    DrawSections(palette);
    DrawSkinPictures(palette);
  }
  for (const Palette& palette : {kDefault, kLogin, DarkPalette()}) DrawSkinThumbnail(palette.name);
  return g_failures == 0 ? 0 : 1;
}
