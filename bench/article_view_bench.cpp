// Painting the article list: an ordinary issue of 100 titles with summaries, the same issue whose
// first title is 10 MB on one line (a damaged contents file), and, as the peer that shows what such
// a title costs when laid out in full, Qt's word-wrapped drawText of that whole title.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <memory>
#include <string>

#include "platform/fake/fakes.h"
#include "ui/article_view_host.h"
#include "ui/foliant_view.h"
#include "ui/fonts.h"

namespace periscans {
namespace {

class Host : public ArticleViewHost {
 public:
  Host() {
    for (FontElement& element : fonts.elements) {
      element.font.height = -14;
      element.font.weight = 400;
      element.font.faceName = "DejaVu Sans";
    }
    cat.issues.resize(1);
  }
  const FontSet& fontSet() const override { return fonts; }
  Catalogue& catalogue() override { return cat; }
  int currentList() const override { return 0; }
  FavoritesStore& favorites() override { return favs; }
  void articlePressed(int /*index*/) override {}
  void openArticle(const std::string& /*link*/, bool /*inCatalogue*/) override {}
  MessageReporter& reporter() override { return reports; }
  void favoriteRemoved(int /*item*/, bool /*sectionRemoved*/) override {}

  FontSet fonts;
  Catalogue cat;
  FavoritesStore favs;
  RecordingReporter reports;
};

std::string HugeTitle() {
  std::string title = "     ";
  while (title.size() < 10u * 1024 * 1024) {
    title += "word ";
  }
  return title;
}

void FillIssue(Host& host, bool huge) {
  auto& articles = host.cat.issues[0].articles;
  for (int i = 0; i < kArticleSlots; ++i) {
    articles.Set(static_cast<size_t>(i),
                 "     Article number " + std::to_string(i) + " about something\r\nIts summary, a line long",
                 "a.htm");
  }
  if (huge) {
    articles.SetTitle(0, HugeTitle());
  }
}

// Repaints of a view that has painted once.
void BM_Repaint(benchmark::State& state) {
  Host host;
  FillIssue(host, state.range(0) != 0);
  CFoliantView view(host);
  view.resize(600, 800);
  QImage image(view.size(), QImage::Format_RGB32);
  view.render(&image);
  for (auto _ : state) {
    view.render(&image);
  }
}
BENCHMARK(BM_Repaint)->ArgName("huge")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The first paint of a new view: everything laid out.
void BM_FirstPaint(benchmark::State& state) {
  Host host;
  FillIssue(host, state.range(0) != 0);
  QImage image(600, 800, QImage::Format_RGB32);
  for (auto _ : state) {
    CFoliantView::lastPaintedIndex = -1;
    CFoliantView view(host);
    view.resize(600, 800);
    view.render(&image);
  }
}
BENCHMARK(BM_FirstPaint)->ArgName("huge")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The peer: the whole huge title word-wrapped and drawn once by QPainter::drawText.
void BM_DrawTextWholeTitle(benchmark::State& state) {
  const QString text = QString::fromLatin1(HugeTitle());
  QImage image(600, 800, QImage::Format_RGB32);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(14);
  for (auto _ : state) {
    QPainter painter(&image);
    painter.setFont(font);
    QRect drawn;
    painter.drawText(QRect(10, 10, 570, 790), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text, &drawn);
    benchmark::DoNotOptimize(drawn);
  }
}
BENCHMARK(BM_DrawTextWholeTitle)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace periscans

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
