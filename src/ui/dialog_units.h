#pragma once
// Dialog templates are given in dialog units: x px = dlu * baseX / 4, y px = dlu * baseY / 8, with
// baseX the average character width and baseY the character height of the dialog's font. GUI
// thread only (font metrics need the QGuiApplication).
#include <QFont>
#include <QRect>
#include <QSize>

namespace periscans {

// Converts dialog-template units into pixels for one font.
class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);
  QRect Rect(int x, int y, int cx, int cy) const { return QRect(X(x), Y(y), X(cx), Y(cy)); }
  QSize Size(int cx, int cy) const { return QSize(X(cx), Y(cy)); }
  int X(int dlu) const { return dlu * baseX_ / 4; }
  int Y(int dlu) const { return dlu * baseY_ / 8; }

 private:
  int baseX_ = 6;
  int baseY_ = 13;
};

// The templates' "MS Sans Serif" 10: the desktop's sans-serif font at 10 points.
QFont DialogFont();

}  // namespace periscans
