#include "ui/dialog_units.h"

#include <QApplication>
#include <QFontMetrics>

namespace periscans {

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetrics fm(font);
  // The average width of the 52 Latin letters, rounded, as the dialog manager measures it.
  const int width =
      fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  baseX_ = (width / 26 + 1) / 2;
  baseY_ = fm.height();
}

QFont DialogFont() {
  QFont font = QApplication::font();
  font.setPointSize(10);
  return font;
}

}  // namespace periscans
