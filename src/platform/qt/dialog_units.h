#pragma once
// Dialog templates in dialog units on Qt: x px = dlu * baseX / 4, y px = dlu * baseY / 8, with
// baseX and baseY the average character width and the height of the dialog font. GUI thread only.
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <algorithm>

namespace periscans {

class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font) {
    const QFontMetrics fm(font);
    const int width =
        fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    baseX_ = (width / 26 + 1) / 2;
    baseY_ = fm.height();
  }
  // Widens the horizontal unit so that `pixels` fit in `dlu` units: a caption the template sized
  // for a narrower font then stays whole, and the whole template keeps its proportions.
  void FitWidth(int pixels, int dlu) { baseX_ = std::max(baseX_, (pixels * 4 + dlu - 1) / dlu); }
  QRect Rect(int x, int y, int cx, int cy) const { return QRect(X(x), Y(y), X(cx), Y(cy)); }
  int X(int dlu) const { return dlu * baseX_ / 4; }
  int Y(int dlu) const { return dlu * baseY_ / 8; }

 private:
  int baseX_ = 6;
  int baseY_ = 13;
};

// "MS Sans Serif" 10, the font of the dialog templates: the desktop's sans-serif font at 10 points.
inline QFont DialogFont() {
  QFont font = QApplication::font();
  font.setPointSize(10);
  return font;
}

}  // namespace periscans
