/*
 * Paints one picture in code at six square sizes and gathers the pixmaps in a single QIcon, from
 * which Qt takes the size it needs. The shapes are laid out once on a 128-unit square.
 */
#include "ui/qt/app_icon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

namespace quelbrim::ui {

// Drawn after the desktop icon: a stack of long numbers above a keypad with
// its Enter key.
QIcon AppIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on coordinates are in 128ths of the icon: at size 32 the factor is 0.25, so the
    // 112-unit body is 28 pixels wide.
    p.scale(size / 128.0, size / 128.0);
    p.setPen(Qt::NoPen);
    QLinearGradient body(0, 4, 0, 124);
    body.setColorAt(0, QColor(0x3d, 0x4f, 0x6b));
    body.setColorAt(1, QColor(0x1f, 0x2a, 0x3c));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(8, 4, 112, 120), 16, 16);
    p.setBrush(QColor(0xe0, 0xee, 0xdb));
    p.drawRoundedRect(QRectF(18, 14, 92, 44), 6, 6);
    p.setBrush(QColor(0x26, 0x35, 0x1f));
    for (int row = 0; row < 3; ++row) {
      // Rows of 11, 7 and 3 digits; the first ends at 24 + 10 * 8 + 6 = 110, the panel's right
      // edge.
      int digits = 11 - row * 4;
      for (int i = 0; i < digits; ++i) p.drawRect(QRectF(24 + i * 8, 20 + row * 12, 6, 8));
    }
    p.setBrush(QColor(0xd7, 0xde, 0xe9));
    for (int row = 0; row < 3; ++row) {
      for (int column = 0; column < 3; ++column) {
        p.drawRoundedRect(QRectF(18 + column * 24, 66 + row * 18, 20, 14), 3, 3);
      }
    }
    p.setBrush(QColor(0xf0, 0x8a, 0x24));
    p.drawRoundedRect(QRectF(90, 66, 20, 50), 3, 3);
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace quelbrim::ui
