#include "ui/found_text_line.h"

#include <QFontMetrics>
#include <QList>
#include <QPainter>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>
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
  // Every Windows-1251 character is one UTF-16 unit, so the byte offsets hold in the QString.
  const QString text = Shown(snippet.text);
  auto layout = std::make_shared<QTextLayout>(text, font);
  QTextOption option(Qt::AlignLeft | Qt::AlignTop);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout->setTextOption(option);
  QTextLayout::FormatRange hit;
  hit.start = static_cast<int>(snippet.matchStart);
  hit.length = static_cast<int>(snippet.matchLength);
  hit.format.setFontWeight(QFont::Bold);
  hit.format.setForeground(matchColour);
  layout->setFormats(QList<QTextLayout::FormatRange>{hit});
  layout->setCacheEnabled(true);
  const int leading = QFontMetrics(font).leading();
  int y = 0;
  layout->beginLayout();
  for (;;) {
    QTextLine line = layout->createLine();
    if (!line.isValid()) {
      break;
    }
    line.setLineWidth(std::max(width, 0));
    y += leading;
    line.setPosition(QPointF(0, y));
    y += static_cast<int>(std::ceil(line.height()));
  }
  layout->endLayout();
  block.m_layout = std::move(layout);
  block.m_height = y;
  return block;
}

void FoundTextBlock::Draw(QPainter& painter, QPoint topLeft) const {
  if (m_layout) {
    m_layout->draw(&painter, QPointF(topLeft));
  }
}

QString FoundTextPlain(const Snippet& snippet) {
  return Shown(snippet.text);
}

QString FoundTextToolTip(const std::vector<Snippet>& snippets) {
  QString tip;
  for (const Snippet& s : snippets) {
    tip += QStringLiteral("<p>") + Shown(s.Before()).toHtmlEscaped() + QStringLiteral("<b>") +
           Shown(s.Match()).toHtmlEscaped() + QStringLiteral("</b>") + Shown(s.After()).toHtmlEscaped() +
           QStringLiteral("</p>");
  }
  return tip;
}

}  // namespace periscans
