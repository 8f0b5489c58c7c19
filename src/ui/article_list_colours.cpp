/*
 * Chooses the list's background and mark colour by measured contrast. Two colours are reduced to
 * luminances and compared; the background choice looks at the worst ratio among the text elements,
 * trying white, then the palette, then black against white. It holds no state.
 */
#include "ui/article_list_colours.h"

#include <algorithm>
#include <cmath>

#include "ui/fonts.h"

namespace periscans {

namespace {

// Undoes the sRGB curve so that the channels can be weighted as light: 0.5 becomes about 0.214.
double Channel(double c) {
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& colour) {
  const QColor rgb = colour.toRgb();
  return 0.2126 * Channel(rgb.redF()) + 0.7152 * Channel(rgb.greenF()) + 0.0722 * Channel(rgb.blueF());
}

// The elements that must read on the background: all but the selected title.
constexpr std::array<FontSet::Element, 4> kReadElements = {FontSet::kArticleTitle, FontSet::kSummary,
                                                           FontSet::kSectionTitle, FontSet::kFoundTitle};

double LeastContrast(const FontSet& fonts, const QColor& background) {
  double least = 21.0;
  for (const FontSet::Element element : kReadElements) {
    least = std::min(least, ContrastRatio(ColorFromColorRef(fonts.elements[element].colour), background));
  }
  return least;
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  // The 0.05 keeps the divisor above zero: black against white gives 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ArticleListBackground(const FontSet& fonts, const QColor& paletteBase) {
  const QColor white(Qt::white);
  if (LeastContrast(fonts, white) >= kReadableContrast) {
    return white;
  }
  const QColor base = paletteBase.toRgb();
  if (base.isValid() && LeastContrast(fonts, base) >= kReadableContrast) {
    return base;
  }
  const QColor black(Qt::black);
  return LeastContrast(fonts, black) > LeastContrast(fonts, white) ? black : white;
}

QColor ArticleListInk(const QColor& background) {
  const QColor black(Qt::black);
  const QColor white(Qt::white);
  // Ties go to black; a background luminance of 0.214 gives black 5.28 and white 3.98, so black.
  return ContrastRatio(black, background) >= ContrastRatio(white, background) ? black : white;
}

}  // namespace periscans
