#include "ui/article_list_layout.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

#include "platform/codepage.h"
#include "ui/fonts.h"

namespace periscans {

namespace {

// Characters taken from the start of a text at the first try: every ordinary title fits.
constexpr size_t kFirstTake = 4096;
// The most ever taken. No screen shows more characters of one block, whatever their width; it
// bounds the work even for a text of characters that take no room.
constexpr size_t kMostTaken = size_t{1} << 18;
// Line breaks are final only this many characters before the end of what was taken: the rules
// that decide them look a little ahead.
constexpr int kLookAhead = 64;

}  // namespace

TextBlock TextBlock::LayOut(std::string_view text, const QFont& font, int width, int maxHeight) {
  TextBlock block;
  if (text.empty()) {
    return block;
  }
  const int leading = QFontMetrics(font).leading();
  QTextOption option(Qt::AlignLeft | Qt::AlignTop);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  size_t take = std::min(text.size(), kFirstTake);
  // Lays out a growing start of the text until its lines fill the height or the text ends.
  for (;;) {
    const bool whole = take == text.size();
    const bool last = whole || take >= kMostTaken;
    auto layout =
        std::make_shared<QTextLayout>(QString::fromStdString(Cp1251ToUtf8(text.substr(0, take))), font);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    const int settled = whole ? static_cast<int>(layout->text().size())
                              : static_cast<int>(layout->text().size()) - kLookAhead;
    int y = 0;
    int length = 0;
    bool done = last;
    layout->beginLayout();
    for (;;) {
      QTextLine line = layout->createLine();
      if (!line.isValid()) {
        break;
      }
      line.setLineWidth(std::max(width, 0));
      y += leading;
      line.setPosition(QPointF(0, y));
      const int end = line.textStart() + line.textLength();
      if (end > settled && !last) {
        break;  // this line may go on in the text not taken yet
      }
      y += static_cast<int>(std::ceil(line.height()));
      length = end;
      if (y >= maxHeight) {
        done = true;
        break;
      }
    }
    layout->endLayout();
    if (done) {
      block.m_layout = std::move(layout);
      block.m_height = y;
      block.m_length = length;
      return block;
    }
    take = std::min({text.size(), take * 4, kMostTaken});
  }
}

void TextBlock::Draw(QPainter& painter, QPoint topLeft) const {
  if (m_layout) {
    m_layout->draw(&painter, QPointF(topLeft));
  }
}

void ArticleListLayout::Prepare(const FontSet& fontSet, int width, int maxBlockHeight) {
  if (m_prepared && fontSet == m_fontSet && width == m_width && maxBlockHeight == m_maxBlockHeight) {
    return;
  }
  m_prepared = true;
  m_fontSet = fontSet;
  m_width = width;
  m_maxBlockHeight = maxBlockHeight;
  for (size_t i = 0; i < m_fonts.size(); ++i) {
    m_fonts[i] = FontFromLogFont(fontSet.elements[i].font);
    m_colours[i] = ColorFromColorRef(fontSet.elements[i].colour);
  }
  for (Cached& cached : m_entries) {
    cached.titleReady = false;
    cached.summaryReady = false;
  }
}

const EntryLayout& ArticleListLayout::Entry(size_t index, std::string_view text,
                                            FontSet::Element titleElement) {
  if (index >= m_entries.size()) {
    m_entries.resize(index + 1);
  }
  Cached& cached = m_entries[index];
  if (!cached.filled || cached.source != text) {
    cached.filled = true;
    cached.source = text;
    cached.parts = SplitTitle(text);
    cached.titleReady = false;
    cached.summaryReady = false;
  }
  if (!cached.titleReady || cached.titleElement != titleElement) {
    cached.layout.title =
        TextBlock::LayOut(cached.parts.title, m_fonts[titleElement], m_width, m_maxBlockHeight);
    cached.titleElement = titleElement;
    cached.titleReady = true;
    ++m_blocksLaidOut;
  }
  cached.layout.hasSummary = cached.parts.hasSummary;
  if (cached.parts.hasSummary && !cached.summaryReady) {
    cached.layout.summary =
        TextBlock::LayOut(cached.parts.summary, m_fonts[FontSet::kSummary], m_width, m_maxBlockHeight);
    cached.summaryReady = true;
    ++m_blocksLaidOut;
  }
  return cached.layout;
}

}  // namespace periscans
