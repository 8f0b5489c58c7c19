// What the desktop receives for a file location with an anchor, and for URLs of any scheme.
#include <QUrl>

#include <gtest/gtest.h>

#include "platform/qt/qt_services.h"
#include "platform/russian_collection.h"
#include "platform/temp_dir.h"

namespace periscans::testing {
namespace {

TEST(DesktopUrlTest, AFileAtAnAnchorBecomesAFileUrlWithTheFragment) {
  const TempDir dir;
  dir.Write("page.html", "x");
  dir.Write("odd#name.htm", "x");
  const std::string article = dir.Write("статья 1.htm", "x");
  const QString d = QString::fromStdString(dir.path());

  const QUrl page = DesktopUrl(dir.path() + "/page.html#part%20two");
  EXPECT_TRUE(page.isLocalFile());
  EXPECT_EQ(page.toLocalFile(), d + "/page.html");
  EXPECT_EQ(page.fragment(QUrl::FullyEncoded), QStringLiteral("part%20two"));

  const QUrl russian = DesktopUrl(W(dir.path() + "/Статья 1.htm#глава"));
  EXPECT_EQ(russian.toLocalFile(), QString::fromStdString(article));
  EXPECT_EQ(russian.fragment(), QStringLiteral("глава"));

  // A file whose name holds the "#" is that file, with no fragment.
  const QUrl odd = DesktopUrl(dir.path() + "/odd#name.htm");
  EXPECT_EQ(odd.toLocalFile(), d + "/odd#name.htm");
  EXPECT_FALSE(odd.hasFragment());
  const QUrl oddAt = DesktopUrl(dir.path() + "/odd#name.htm#top");
  EXPECT_EQ(oddAt.toLocalFile(), d + "/odd#name.htm");
  EXPECT_EQ(oddAt.fragment(), QStringLiteral("top"));

  // Nothing exists before any "#": the whole text is the path.
  EXPECT_EQ(DesktopUrl(dir.path() + "/gone.htm#x").toLocalFile(), d + "/gone.htm#x");
}

TEST(DesktopUrlTest, EveryUrlSchemeIsHandedOverAsAUrl) {
  EXPECT_EQ(DesktopUrl("ftp://ftp.example.org/pub/a.htm#x"),
            QUrl(QStringLiteral("ftp://ftp.example.org/pub/a.htm#x")));
  const QUrl mail = DesktopUrl("mailto:developers-reference%40packages.debian.org");
  EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
  EXPECT_EQ(mail.path(), QStringLiteral("developers-reference@packages.debian.org"));
  EXPECT_TRUE(DesktopUrl("C:\\x.htm").isLocalFile());  // a drive letter is no scheme
}

}  // namespace
}  // namespace periscans::testing
