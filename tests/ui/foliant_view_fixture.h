#pragma once
// An article view on a fake host: five fonts in pure colours (a painted pixel tells which element
// drew it), a catalogue of two issues and a favourites store, and a record of what the view
// reported as pressed and opened.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <string>
#include <utility>
#include <vector>

#include "platform/fake/fakes.h"
#include "ui/foliant_view.h"
#include "ui/fonts.h"
#include "ui/pages/foliant_view_page.h"

namespace periscans {

// Pure colours, one per element, so a painted pixel tells which element drew it.
constexpr uint32_t kTitleColour = 0x0000FF;     // red
constexpr uint32_t kSummaryColour = 0x808080;   // grey
constexpr uint32_t kSelectedColour = 0x00FF00;  // green
constexpr uint32_t kSectionColour = 0xFF0000;   // blue
constexpr uint32_t kFoundColour = 0xFF00FF;     // magenta

class FakeHost : public ArticleViewHost {
 public:
  FakeHost() {
    const uint32_t colours[5] = {kTitleColour, kSummaryColour, kSelectedColour, kSectionColour, kFoundColour};
    for (size_t i = 0; i < 5; ++i) {
      LogFont& lf = fonts.elements[i].font;
      lf.height = -14;
      lf.weight = 700;
      lf.quality = 3;  // no antialiasing: glyph pixels carry exactly the element's colour
      lf.pitchAndFamily = 0x22;
      lf.faceName = "DejaVu Sans";
      fonts.elements[i].colour = colours[i];
    }
  }
  const FontSet& fontSet() const override { return fonts; }
  Catalogue& catalogue() override { return cat; }
  int currentList() const override { return current; }
  FavoritesStore& favorites() override { return favs; }
  void articlePressed(int index) override { pressed.push_back(index); }
  void openArticle(const std::string& link, bool inCatalogue) override {
    opened.emplace_back(link, inCatalogue);
  }
  MessageReporter& reporter() override { return reports; }
  void favoriteRemoved(int item, bool sectionRemoved) override { removed.emplace_back(item, sectionRemoved); }

  FontSet fonts;
  Catalogue cat;
  int current = -1;  // the issue or section shown
  FavoritesStore favs;
  std::vector<int> pressed;
  std::vector<std::pair<std::string, bool>> opened;
  RecordingReporter reports;
  std::vector<std::pair<int, bool>> removed;
};

class FoliantViewTest : public testing::Test {
 protected:
  void SetUp() override {
    CFoliantView::lastPaintedIndex = -1;
    host.cat.issues.resize(2);
    view.resize(400, 300);
    view.show();
  }

  // What the catalogue holds for a slot, and where the view last drew it (an empty rectangle
  // unless the slot is in the walk of the issue on show). The members are const so that assigning
  // to a copy does not compile.
  struct EntryProbe {
    const std::string title;
    const std::string link;
    const int32_t state = Plain;
    const Rect rect;
  };
  EntryProbe Entry(int issue, int slot) {
    const IssueRecord& record = host.cat.issues[static_cast<size_t>(issue)];
    const auto k = static_cast<size_t>(slot);
    Rect rect;
    if (page.showsIssues() && host.current == issue && slot < record.WalkCount()) {
      rect = view.StoredRect(slot);
    }
    return {std::string(record.articles.Title(k)), std::string(record.articles.Link(k)),
            record.articles.State(k), rect};
  }
  void SetArticle(int issue, int slot, const std::string& title, const std::string& link,
                  int32_t state = Plain) {
    host.cat.issues[static_cast<size_t>(issue)].articles.Set(static_cast<size_t>(slot), title, link, state);
  }
  void SetTitle(int issue, int slot, const std::string& title) {
    host.cat.issues[static_cast<size_t>(issue)].articles.SetTitle(static_cast<size_t>(slot), title);
  }
  // The user's gestures, through the view's page object.
  QImage Paint() { return page.Paint(); }
  void Press(QPoint p, Qt::MouseButton button = Qt::LeftButton, Qt::MouseButtons buttons = {}) {
    page.Press(p, button, buttons);
  }
  void DoubleClick(QPoint p) { page.DoubleClick(p); }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { page.Key(key, modifiers); }
  void Wheel(int delta) { page.Wheel(delta); }

  static QPoint Inside(const Rect& r) { return {r.left + 2, r.top + 2}; }
  static QRect ToQRect(const Rect& r) {
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
  }
  static bool HasColour(const QImage& image, const QRect& area, uint32_t colourRef) {
    const QRgb wanted = ColorFromColorRef(colourRef).rgb();
    const QRect clipped = area & image.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
      for (int x = clipped.left(); x <= clipped.right(); ++x) {
        if ((image.pixel(x, y) & 0xFFFFFF) == (wanted & 0xFFFFFF)) {
          return true;
        }
      }
    }
    return false;
  }

  FakeHost host;
  CFoliantView view{host};
  const FoliantViewPage page{view};
};

}  // namespace periscans
