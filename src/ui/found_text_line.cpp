/*
 * Puts a search snippet on one painted line with the found phrase in bold, and gives the same text
 * as plain text or as HTML for a tooltip. LayOut only records its inputs and works out the height.
 * Draw then calls FitOnLine, which converts the three parts of the snippet and shortens them to
 * the width, and paints the results side by side on one baseline.
 */
#include "ui/found_text_line.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <string>

#include "platform/codepage.h"

namespace periscans {
namespace {

QString Shown(std::string_view cp1251) {
  return QString::fromStdString(Cp1251ToUtf8(cp1251));
}

}  // namespace

FoundTextBlock FoundTextBlock::LayOut(const Snippet& snippet, const QFont& font, const QColor& matchColour,
                                      int width) {
  FoundTextBlock block;
  if (snippet.text.empty()) {
    return block;
  }
  block.m_snippet = &snippet;
  block.m_font = font;
  block.m_matchColour = matchColour;
  // A negative width counts as 0, which makes FitOnLine take its phrase-only branch.
  block.m_width = std::max(width, 0);
  const QFontMetrics metrics(font);
  block.m_height = metrics.leading() + metrics.ascent() + metrics.descent();
  return block;
}

FittedFoundText FitOnLine(const Snippet& snippet, const QFont& font, int width) {
  QFont bold = font;
  bold.setWeight(QFont::Bold);
  const QFontMetrics plainMetrics(font);
  const QFontMetrics boldMetrics(bold);
  FittedFoundText line{Shown(snippet.Before()), Shown(snippet.Match()), Shown(snippet.After())};
  const int matchWidth = boldMetrics.horizontalAdvance(line.match);
  if (matchWidth >= width) {
    return FittedFoundText{QString(), boldMetrics.elidedText(line.match, Qt::ElideRight, width), QString()};
  }
  // The room beside the phrase: the text before it keeps what the text after it leaves, and at
  // least half.
  const int room = width - matchWidth;
  const int afterWidth = plainMetrics.horizontalAdvance(line.after);
  // With 200 pixels of room and 150 wanted after the phrase, the text before may use max(50, 100)
  // = 100; with 40 wanted after, it may use 160.
  const int beforeRoom = std::max(room - afterWidth, room / 2);
  if (plainMetrics.horizontalAdvance(line.before) > beforeRoom) {
    line.before = plainMetrics.elidedText(line.before, Qt::ElideLeft, beforeRoom);
  }
  // Measured again after the cut, so pixels the text before did not use go to the text after.
  const int afterRoom = room - plainMetrics.horizontalAdvance(line.before);
  if (afterWidth > afterRoom) {
    line.after = plainMetrics.elidedText(line.after, Qt::ElideRight, afterRoom);
  }
  return line;
}

void FoundTextBlock::Draw(QPainter& painter, QPoint topLeft) const {
  if (m_snippet == nullptr) {
    return;
  }
  const FittedFoundText line = FitOnLine(*m_snippet, m_font, m_width);
  QFont bold = m_font;
  bold.setWeight(QFont::Bold);
  const QFontMetrics plainMetrics(m_font);
  const QFontMetrics boldMetrics(bold);
  const QFont oldFont = painter.font();
  const QPen oldPen = painter.pen();
  const qreal baseline = topLeft.y() + plainMetrics.leading() + plainMetrics.ascent();
  qreal x = topLeft.x();
  painter.setFont(m_font);
  painter.drawText(QPointF(x, baseline), line.before);
  x += plainMetrics.horizontalAdvance(line.before);
  painter.setFont(bold);
  painter.setPen(m_matchColour);
  painter.drawText(QPointF(x, baseline), line.match);
  x += boldMetrics.horizontalAdvance(line.match);
  painter.setFont(m_font);
  // The caller's pen colours the text after the phrase too, and is thereby left as it was found.
  painter.setPen(oldPen);
  painter.drawText(QPointF(x, baseline), line.after);
  painter.setFont(oldFont);
}

QString FoundTextPlain(const Snippet& snippet) {
  return Shown(snippet.text);
}

QString FoundTextToolTip(const std::vector<Snippet>& snippets) {
  QString tip;
  for (const Snippet& s : snippets) {
    // Each part is escaped by itself, so a less-than sign or ampersand in the snippet shows as a
    // character and only the tags added here act as markup.
    tip += QStringLiteral("<p>") + Shown(s.Before()).toHtmlEscaped() + QStringLiteral("<b>") +
           Shown(s.Match()).toHtmlEscaped() + QStringLiteral("</b>") + Shown(s.After()).toHtmlEscaped() +
           QStringLiteral("</p>");
  }
  return tip;
}

}  // namespace periscans
