#include "ui/found_text_line.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QString>

#include "core/snippets.h"

namespace periscans::testing {
namespace {

constexpr QChar kEllipsis(0x2026);

Snippet Make(const std::string& before, const std::string& match, const std::string& after) {
  return Snippet{before + match + after, before.size(), match.size()};
}

// The line keeps the phrase in view whatever the width: the text before it keeps what the text
// after it leaves, and at least half the room beside the phrase; the text after it takes the rest.
TEST(FoundTextLine, TheCutsKeepThePhraseInView) {
  const QFont font;
  const QFontMetrics metrics(font);
  QFont bold = font;
  bold.setWeight(QFont::Bold);
  const int matchWidth = QFontMetrics(bold).horizontalAdvance(QStringLiteral("Pentium"));
  const std::string shortText = "a ";
  const std::string longText = "the words that stand long before or after the place ";
  const int shortWidth = metrics.horizontalAdvance(QString::fromStdString(shortText));
  const int longWidth = metrics.horizontalAdvance(QString::fromStdString(longText));

  struct Case {
    std::string before;
    std::string after;
    int width;
    bool beforeCut;
    bool afterCut;
    bool matchCut;
  };
  const Case cases[] = {
      {longText, longText, 2 * longWidth + matchWidth + 10, false, false, false},  // all of it
      {shortText, longText, shortWidth + matchWidth + longWidth / 2, false, true, false},
      {longText, shortText, shortWidth + matchWidth + longWidth / 2, true, false, false},
      {longText, longText, matchWidth + longWidth / 2, true, true, false},
      {longText, longText, matchWidth / 2, false, false, true},  // the phrase alone, cut
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.before << "|" << c.after << "|" << c.width);
    const FittedFoundText line = FitOnLine(Make(c.before, "Pentium", c.after), font, c.width);
    EXPECT_EQ(line.match.contains(kEllipsis), c.matchCut);
    if (c.matchCut) {
      EXPECT_TRUE(line.before.isEmpty());
      EXPECT_TRUE(line.after.isEmpty());
      continue;
    }
    EXPECT_EQ(line.match, QStringLiteral("Pentium"));
    EXPECT_EQ(line.before.startsWith(kEllipsis), c.beforeCut) << line.before.toStdString();
    EXPECT_EQ(line.after.endsWith(kEllipsis), c.afterCut) << line.after.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(line.before) + matchWidth + metrics.horizontalAdvance(line.after),
              c.width);
  }
}

// Windows-1251 letters are shown as they read.
TEST(FoundTextLine, CyrillicIsShown) {
  const FittedFoundText line = FitOnLine(Make("\xef\xf0\xee ", "\xf2\xe5\xea\xf1\xf2", ""), QFont(), 10000);
  EXPECT_EQ(line.before, QStringLiteral("про "));
  EXPECT_EQ(line.match, QStringLiteral("текст"));
  EXPECT_TRUE(line.after.isEmpty());
}

}  // namespace
}  // namespace periscans::testing
