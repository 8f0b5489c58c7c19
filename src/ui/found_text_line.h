#pragma once
// The found text of an article under its title in the article list: the first snippet of a text
// search (core/snippets.h) on a block of its own, in the summary's font and colour with the found
// phrase bold in the found article's colour; and the same text for the tooltip and for assistive
// technology. GUI thread only.
#include <QColor>
#include <QFont>
#include <QPoint>
#include <QString>
#include <memory>
#include <vector>

#include "core/snippets.h"

class QPainter;
class QTextLayout;

namespace periscans {

class FoundTextBlock {
 public:
  // Lays `snippet` out in lines `width` pixels wide: `font` and the painter's pen for the text,
  // the phrase bold in `matchColour`. An empty snippet gives an empty block of height 0.
  static FoundTextBlock LayOut(const Snippet& snippet, const QFont& font, const QColor& matchColour,
                               int width);

  int height() const { return m_height; }
  // Draws the lines with the painter's pen, the block's top left corner at `topLeft`.
  void Draw(QPainter& painter, QPoint topLeft) const;

 private:
  std::shared_ptr<const QTextLayout> m_layout;
  int m_height = 0;
};

// One snippet as plain text, for a screen reader.
QString FoundTextPlain(const Snippet& snippet);
// Every snippet of an article, one paragraph each with the phrase bold, for the tooltip.
QString FoundTextToolTip(const std::vector<Snippet>& snippets);

}  // namespace periscans
