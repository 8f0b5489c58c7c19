#pragma once
// The laid-out text of the article list's entries, kept from paint to paint. Each block (an entry's
// title or its summary) is laid out once per text, text width, fonts and title element, and only
// as far down as a screen can show, so a title of any length costs no more than a screenful.
// GUI thread only.
#include <QColor>
#include <QFont>
#include <QPoint>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/article_list.h"
#include "core/types.h"

class QPainter;
class QTextLayout;

namespace periscans {

// One block of text laid out in lines of a fixed width.
class TextBlock {
 public:
  // Lays `text` (Windows-1251) out with `font` in lines `width` pixels wide, broken between words,
  // and inside a word that is longer than a line. Each line's height includes the font's leading
  // (above the line). Stops after the first line that reaches `maxHeight`: the rest of the text is
  // never laid out. An empty text gives an empty block of height 0.
  static TextBlock LayOut(std::string_view text, const QFont& font, int width, int maxHeight);

  int height() const { return m_height; }
  // How many characters from the start of the text the laid-out lines hold.
  int laidOutLength() const { return m_length; }
  // Draws the lines with the painter's pen, the block's top left corner at `topLeft`.
  void Draw(QPainter& painter, QPoint topLeft) const;

 private:
  std::shared_ptr<const QTextLayout> m_layout;  // null for an empty block
  int m_height = 0;
  int m_length = 0;
};

// The blocks of one entry.
struct EntryLayout {
  TextBlock title;
  bool hasSummary = false;
  TextBlock summary;
};

class ArticleListLayout {
 public:
  // Makes the cache fit a font set, the width of the text column and the height at which a block
  // is cut off. Whatever was laid out for other values is dropped.
  void Prepare(const FontSet& fontSet, int width, int maxBlockHeight);

  // Entry `index` of the list being laid out, whose whole text is `text`, its title drawn in
  // `titleElement`: laid out now unless it already was for this text, element and Prepare values.
  // The reference stays valid until the next call.
  const EntryLayout& Entry(size_t index, std::string_view text, FontSet::Element titleElement);

  const QFont& font(FontSet::Element element) const { return m_fonts[element]; }
  const QColor& colour(FontSet::Element element) const { return m_colours[element]; }

  // Blocks laid out since construction: what a test counts to see that layouts are reused.
  int blocksLaidOut() const { return m_blocksLaidOut; }

 private:
  struct Cached {
    bool filled = false;
    std::string source;  // the entry's whole text, as last seen
    TitleParts parts;    // split once per text
    FontSet::Element titleElement = FontSet::kArticleTitle;
    bool titleReady = false;
    bool summaryReady = false;
    EntryLayout layout;
  };

  bool m_prepared = false;
  FontSet m_fontSet;
  int m_width = 0;
  int m_maxBlockHeight = 0;
  std::array<QFont, 5> m_fonts;
  std::array<QColor, 5> m_colours;
  std::vector<Cached> m_entries;
  int m_blocksLaidOut = 0;
};

}  // namespace periscans
