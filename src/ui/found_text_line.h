#pragma once
// The found text of an article under its title in the article list: the first snippet of a text
// search (core/snippets.h) on a block of its own, in the summary's font and colour with the found
// phrase bold in the found article's colour; and the same text for the tooltip and for assistive
// technology. GUI thread only.
#include <QColor>
#include <QFont>
#include <QPoint>
#include <QString>
#include <vector>

#include "core/snippets.h"

class QPainter;

namespace periscans {

class FoundTextBlock {
 public:
  // `snippet` on one line `width` pixels wide: `font` and the painter's pen for the text, the
  // phrase bold in `matchColour`. What does not fit is cut off with an ellipsis so that the phrase
  // stays in view (FitOnLine).
  // An empty snippet gives an empty block of height 0. The height is known at once; the text is
  // measured only when drawn, so a long list costs only its visible lines. The snippet must
  // outlive the block.
  static FoundTextBlock LayOut(const Snippet& snippet, const QFont& font, const QColor& matchColour,
                               int width);

  int height() const { return m_height; }
  // Draws the line with the painter's pen, the block's top left corner at `topLeft`.
  void Draw(QPainter& painter, QPoint topLeft) const;

 private:
  const Snippet* m_snippet = nullptr;
  QFont m_font;
  QColor m_matchColour;
  int m_width = 0;
  int m_height = 0;
};

// What of a snippet's text before the phrase, the phrase and the text after it goes on a line
// `width` pixels wide in `font` (the phrase bold): the text before the phrase keeps what the text
// after it leaves, and at least half the room beside the phrase; the text after it takes the rest.
// Each cut is marked by an ellipsis; a phrase wider than the line is cut itself and shown alone.
struct FittedFoundText {
  QString before;
  QString match;
  QString after;
};
FittedFoundText FitOnLine(const Snippet& snippet, const QFont& font, int width);

// One snippet as plain text, for a screen reader.
QString FoundTextPlain(const Snippet& snippet);
// Every snippet of an article, one paragraph each with the phrase bold, for the tooltip.
QString FoundTextToolTip(const std::vector<Snippet>& snippets);

}  // namespace periscans
