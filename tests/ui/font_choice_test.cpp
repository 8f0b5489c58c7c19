/*
 * Checks the choice of fonts from the dialog's buttons to the values stored in the registry. A
 * scripted chooser stands in for the desktop's dialog, so a test queues answers, presses element
 * buttons and compares the font set with the one before. The dialog edits that set in place and
 * reports accepted choices through a callback. Other tests open the real font and colour dialog
 * and convert colours both ways. The frame tests run the Fonts command, close its dialog and read
 * back what was stored, also after a restart.
 */
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <deque>
#include <functional>

#include "core/settings.h"
#include "ui/contents_pane.h"
#include "ui/foliant_view.h"
#include "ui/font_choice_dlg.h"
#include "ui/font_chooser.h"
#include "ui/fonts.h"
#include "ui/frame_fixture.h"
#include "ui/left_view.h"
#include "ui/pages/font_choice_dlg_page.h"

namespace periscans::testing {
namespace {

// Answers each font choice with the next scripted answer; an answer given as "offered" hands
// back exactly what the chooser was opened with (OK without touching anything).
class ScriptedFontChooser : public FontChooser {
 public:
  struct Call {
    QFont font;
    QColor colour;
  };
  std::optional<FontChoice> Choose(const QFont& font, const QColor& colour, QWidget* /*parent*/) override {
    // The call is recorded before the answer is looked up, so cancelled choices count in calls
    // too. With no answer left the choice is cancelled, which lets a test press a button just to
    // count openings.
    calls.push_back({font, colour});
    if (answers.empty()) {
      return std::nullopt;
    }
    auto answer = answers.front();
    answers.pop_front();
    // An empty std::function is false here and cancels the choice. Calling it would throw.
    return answer ? answer(font, colour) : std::nullopt;
  }
  using Answer = std::function<std::optional<FontChoice>(const QFont&, const QColor&)>;
  static Answer Offered() {
    // The false says that the font was not changed, so the dialog keeps its stored record instead
    // of building a new one from the QFont.
    return [](const QFont& f, const QColor& c) { return FontChoice{f, false, c}; };
  }
  static Answer NewColour(QColor colour) {
    return [colour](const QFont& f, const QColor&) { return FontChoice{f, false, colour}; };
  }
  static Answer NewFont(const QFont& font) {
    // The true makes the dialog build a new record from this font, while the colour stays the one
    // offered.
    return [font](const QFont&, const QColor& c) { return FontChoice{font, true, c}; };
  }
  std::deque<Answer> answers;  // an empty Answer cancels
  std::vector<Call> calls;
};

// Five elements that differ in every byte the user cannot change in the dialog.
FontSet OddFontSet() {
  FontSet set;
  for (size_t i = 0; i < 5; ++i) {
    LogFont& f = set.elements[i].font;
    // Counting from 1 keeps the derived fields nonzero. For i = 2, n is 3, which gives height 16,
    // width 3, escapement 30 and weight 300.
    const auto n = static_cast<uint8_t>(i + 1);
    f.height = 13 + n;
    f.width = n;
    f.escapement = 10 * n;
    f.orientation = 20 * n;
    f.weight = 100 * n;
    f.italic = n & 1;
    // Italic alternates between the elements. The underline byte is deliberately not 1, so turning
    // it into a plain yes or no would show in a comparison.
    f.underline = 7;
    f.charSet = 186;
    f.outPrecision = n;
    f.clipPrecision = 2 * n;
    f.quality = 5;
    f.pitchAndFamily = 0x31;
    f.faceName = "DejaVu Sans";
    // The product stays within 24 bits up to n = 5 (0x50A0F0), so the high byte remains 1. For n =
    // 3 the colour is 0x01306090.
    set.elements[i].colour = 0x01000000u | (0x102030u * n);  // a stray high byte too
  }
  return set;
}

class FontChoiceDlgTest : public ::testing::Test {
 protected:
  // The dialog is built on the three members before it and uses them while it lives, so they must
  // stay declared first. Members are destroyed in reverse order, so the dialog goes before them.
  FontSet fonts = OddFontSet();
  ScriptedFontChooser chooser;
  int changes = 0;
  CFontChoiceDlg dlg{fonts, chooser, [this] { ++changes; }, nullptr};
  const FontChoiceDlgPage page{dlg};
};

// The rows follow the order on screen, which is not the order of the ids. Each button must lie
// below the one before it, with OK below them all, and the accessible name must equal the caption.
TEST_F(FontChoiceDlgTest, TemplateButtonsTopToBottom) {
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Выбор  "));
  const struct {
    int id;
    const char* caption;
  } rows[] = {{1013, "Названия статей в правом окне"},
              {1019, "Название выбранной статьи"},
              {1020, "Название найденной статьи"},
              {1014, "Краткое содержание статьи"},
              {1015, "Название раздела"}};
  int lastY = -1;
  for (const auto& row : rows) {
    QAbstractButton* b = page.elementButton(row.id);
    ASSERT_NE(b, nullptr) << row.id;
    EXPECT_EQ(b->text(), QString::fromUtf8(row.caption));
    EXPECT_TRUE(b->isCheckable());
    EXPECT_TRUE(b->autoExclusive());
    EXPECT_GT(b->y(), lastY);
    lastY = b->y();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(row.caption));
  }
  EXPECT_EQ(page.okButton()->text(), QStringLiteral("OK"));
  EXPECT_TRUE(page.okButton()->isDefault());
  EXPECT_GT(page.okButton()->y(), lastY);
}

TEST_F(FontChoiceDlgTest, EachButtonChangesItsOwnElementAtOnce) {
  const struct {
    int id;
    FontSet::Element element;
  } rows[] = {{1013, FontSet::kArticleTitle},
              {1014, FontSet::kSummary},
              {1019, FontSet::kSelectedTitle},
              {1015, FontSet::kSectionTitle},
              {1020, FontSet::kFoundTitle}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.id);
    // This must be a copy, as the click changes fonts in place. The reference to the old element
    // points into the copy and so keeps the old values.
    const FontSet before = fonts;
    const FontElement& old = before.elements[row.element];
    chooser.answers.push_back(ScriptedFontChooser::NewColour(QColor(1, 2, 3)));
    const int changesBefore = changes;
    page.elementButton(row.id)->click();

    // Opened on the element's own font and colour.
    ASSERT_FALSE(chooser.calls.empty());
    EXPECT_EQ(chooser.calls.back().colour, ColorFromColorRef(old.colour));
    // Sizes are compared as the font system resolves them, since a QFont may have been given in
    // points or in pixels.
    EXPECT_EQ(QFontInfo(chooser.calls.back().font).pixelSize(),
              QFontInfo(FontFromLogFont(old.font)).pixelSize());
    EXPECT_EQ(changes, changesBefore + 1);
    EXPECT_TRUE(page.elementButton(row.id)->isChecked());

    FontSet expected = before;
    // Red 1, green 2 and blue 3 make 0x030201, and the stray high byte goes with the old colour.
    // Comparing whole sets shows that the font record and the other four elements did not change.
    expected.elements[row.element].colour = 0x030201;
    EXPECT_EQ(fonts, expected);
  }
}

// A screen reader's "Toggle" (the action these buttons offer) chooses a button as a click does, and
// opens the font choice; a "Press" on the button chosen already opens it again. Keyboard and mouse
// do the same.
TEST_F(FontChoiceDlgTest, AssistiveToggleAndPressOpenTheFontChoice) {
  // The assertions return from this lambda only, not from the test, and they need it to return
  // void.
  const auto act = [](QAbstractButton* button, const QString& action) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(iface, nullptr);
    ASSERT_NE(iface->actionInterface(), nullptr);
    iface->actionInterface()->doAction(action);
  };
  // An action may open the choice from a later event, so events are run until the count is reached
  // or 500 rounds have passed. Returning the count lets a failure show how many calls there were.
  const auto waitForCalls = [&](size_t n) {
    for (int i = 0; i < 500 && chooser.calls.size() < n; ++i) {
      QApplication::processEvents(QEventLoop::AllEvents, 10);
      QThread::msleep(2);
    }
    return chooser.calls.size();
  };
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(page.elementButton(1019))
                  ->actionInterface()
                  ->actionNames()
                  .contains(QAccessibleActionInterface::toggleAction()));

  chooser.answers.push_back(ScriptedFontChooser::NewColour(QColor(1, 2, 3)));
  act(page.elementButton(1019), QAccessibleActionInterface::toggleAction());
  EXPECT_TRUE(page.elementButton(1019)->isChecked());
  // No waiting here: a toggle has to open the choice before doAction returns.
  ASSERT_EQ(chooser.calls.size(), 1u);
  EXPECT_EQ(fonts.elements[FontSet::kSelectedTitle].colour, 0x030201u);
  EXPECT_EQ(changes, 1);

  // Pressed again while chosen: no state changes, the choice opens all the same, once.
  chooser.answers.push_back(ScriptedFontChooser::NewColour(QColor(4, 5, 6)));
  act(page.elementButton(1019), QAccessibleActionInterface::pressAction());
  EXPECT_EQ(waitForCalls(2), 2u);
  EXPECT_EQ(fonts.elements[FontSet::kSelectedTitle].colour, 0x060504u);

  // A toggle of another button chooses it and opens its element once.
  chooser.answers.push_back({});
  act(page.elementButton(1015), QAccessibleActionInterface::toggleAction());
  EXPECT_EQ(waitForCalls(3), 3u);
  EXPECT_TRUE(page.elementButton(1015)->isChecked());
  // Events run on for a while after the third call, so that a second opening caused by the same
  // toggle would be counted.
  for (int i = 0; i < 100; ++i) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  EXPECT_EQ(chooser.calls.size(), 3u);

  // Space on the chosen button, and on another one, as a keyboard user does it.
  for (const int id : {1015, 1013}) {
    page.elementButton(id)->setFocus();
    // A button is clicked when Space is released, so both events are needed. The answers are used
    // up by now, so these two choices are cancelled but still raise the count from 3 to 5.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(page.elementButton(id), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(page.elementButton(id), &release);
  }
  EXPECT_EQ(chooser.calls.size(), 5u);
  EXPECT_TRUE(page.elementButton(1013)->isChecked());
}

TEST_F(FontChoiceDlgTest, OkWithoutTouchingKeepsTheElementByteForByteCancelKeepsEverything) {
  const FontSet before = fonts;
  // The offered QColor cannot carry the high byte of 0x01102030, so writing it back would lose
  // that byte. The element has to be left alone when the colour is the one offered.
  chooser.answers.push_back(ScriptedFontChooser::Offered());
  page.elementButton(1013)->click();
  EXPECT_EQ(fonts, before);  // the colour is not turned black, no attribute byte is lost
  // OK counts as a change even when nothing differs, while the cancel below does not.
  EXPECT_EQ(changes, 1);

  chooser.answers.push_back({});  // cancel
  page.elementButton(1014)->click();
  EXPECT_EQ(fonts, before);
  EXPECT_EQ(changes, 1);
}

TEST_F(FontChoiceDlgTest, ChangedFontBecomesARecordThatReadsBackToTheSameLook) {
  QFont serif(QStringLiteral("DejaVu Serif"));
  serif.setPixelSize(19);
  serif.setWeight(QFont::Bold);
  serif.setItalic(true);
  serif.setUnderline(true);
  QFont mono(QStringLiteral("DejaVu Sans Mono"));
  mono.setPointSize(12);
  mono.setStrikeOut(true);
  // One font is sized in pixels and the other in points, so both ways of giving a size must end as
  // a height in pixels.
  for (const QFont& chosen : {serif, mono}) {
    SCOPED_TRACE(chosen.family().toStdString());
    // Copied before the click because the second round starts from the record that the first one
    // left.
    const FontElement before = fonts.elements[FontSet::kSummary];
    chooser.answers.push_back(ScriptedFontChooser::NewFont(chosen));
    page.elementButton(1014)->click();
    const FontElement& after = fonts.elements[FontSet::kSummary];

    EXPECT_EQ(after.colour, before.colour);
    // The height is stored negative, as a letter size rather than a cell height: 19 pixels become
    // -19.
    EXPECT_EQ(after.font.height, -QFontInfo(chosen).pixelSize());
    EXPECT_EQ(after.font.width, 0);
    EXPECT_EQ(after.font.escapement, 0);
    EXPECT_EQ(after.font.orientation, 0);
    EXPECT_EQ(after.font.charSet, 204);  // DejaVu covers Cyrillic
    EXPECT_EQ(after.font.faceName, chosen.family().toStdString());
    EXPECT_EQ(after.font.quality, before.font.quality);
    // The low two bits hold the pitch, and 1 there means a fixed one, as the Mono font should
    // give.
    EXPECT_EQ((after.font.pitchAndFamily & 3) == 1, QFontInfo(chosen).fixedPitch());

    // Through the stored form and back: the same look.
    FontElement stored;
    DecodeLogFont(EncodeLogFont(after), &stored);
    // The name is set by hand because the encoded record does not supply it. The registry keeps
    // the names apart, in NameFont.
    stored.font.faceName = after.font.faceName;
    const QFontInfo want(chosen);
    const QFontInfo got(FontFromLogFont(stored.font));
    EXPECT_EQ(got.family(), want.family());
    EXPECT_EQ(got.pixelSize(), want.pixelSize());
    EXPECT_EQ(got.weight(), want.weight());
    EXPECT_EQ(got.italic(), want.italic());
    EXPECT_EQ(got.underline(), want.underline());
    EXPECT_EQ(got.strikeOut(), want.strikeOut());
  }
  // The other elements are untouched.
  EXPECT_EQ(fonts.elements[FontSet::kArticleTitle], OddFontSet().elements[FontSet::kArticleTitle]);
}

TEST(FontColourDlg, OpensOnTheCurrentFontAndColourAndEndsWhole) {
  QFont font(QStringLiteral("DejaVu Serif"));
  font.setPointSize(14);
  const QColor colour(0xC4, 0, 0);
  {
    // The enclosing block ends this dialog before the chooser opens its own, so the search among
    // top-level widgets further down cannot meet it.
    CFontColourDlg dlg(font, colour, nullptr);
    EXPECT_EQ(dlg.currentColour(), colour);
    EXPECT_FALSE(dlg.fontChanged());
    EXPECT_EQ(dlg.currentFont().family(), font.family());
    EXPECT_EQ(dlg.currentFont().pointSize(), 14);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(FontColourDlgPage(dlg).colourButton());
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->text(QAccessible::Name).isEmpty());

    QFont bigger = font;
    bigger.setPointSize(20);
    // A font set through the inner font part must mark the font as changed, although opening the
    // dialog on a font did not.
    FontColourDlgPage(dlg).fontPart()->setCurrentFont(bigger);
    EXPECT_TRUE(dlg.fontChanged());
    dlg.setCurrentColour(Qt::green);
    EXPECT_EQ(dlg.currentColour(), QColor(Qt::green));

    // Escape in the font part closes the whole dialog, not just that part.
    dlg.show();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key goes straight to the font part, which is a dialog itself and would otherwise close
    // alone and leave the outer one open.
    QApplication::sendEvent(FontColourDlgPage(dlg).fontPart(), &escape);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
  }

  // The desktop chooser, closed with OK at once, gives the colour it was opened on.
  QtFontChooser chooser;
  // The timer is set before Choose(), which blocks until its dialog closes. It fires inside that
  // dialog's event loop, and without it the test would hang.
  QTimer::singleShot(0, [] {
    // The chooser's dialog is the only one of its kind; OK at once.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* open = qobject_cast<CFontColourDlg*>(w); open != nullptr && open->isVisible()) {
        open->accept();
      }
    }
  });
  const std::optional<FontChoice> choice = chooser.Choose(font, colour, nullptr);
  ASSERT_TRUE(choice.has_value());
  EXPECT_EQ(choice->colour, colour);
  // Opening the dialog and accepting it must not count as a font change, or the stored record
  // would be rebuilt for nothing.
  EXPECT_FALSE(choice->fontChanged);
}

TEST(FontColourDlg, OffersTheStyleTheFontIsDrawnIn) {
  // DejaVu calls its regular face "Book": the dialog must not fall back to another style.
  QFont regular(QStringLiteral("DejaVu Serif"));
  regular.setPointSize(14);
  QFont boldItalic(QStringLiteral("DejaVu Sans"));
  boldItalic.setPixelSize(18);
  boldItalic.setWeight(QFont::Bold);
  boldItalic.setItalic(true);
  const FontSet defaults = DefaultFontSet();
  for (const QFont& offered :
       {regular, boldItalic, FontFromLogFont(defaults.elements[FontSet::kSummary].font),
        FontFromLogFont(defaults.elements[FontSet::kSectionTitle].font)}) {
    SCOPED_TRACE(offered.toString().toStdString());
    // Each font is read back through QFontInfo, so the test compares the face really drawn and not
    // the style name asked for.
    CFontColourDlg dlg(offered, Qt::black, nullptr);
    const QFontInfo want(offered);
    const QFontInfo got(dlg.currentFont());
    EXPECT_EQ(got.family(), want.family());
    EXPECT_EQ(got.weight(), want.weight());
    EXPECT_EQ(got.italic(), want.italic());
    // At 96 dpi, for example, 18 pixels are 13.5 points. Rounding to 13 or 14 points moves the
    // size by less than one pixel.
    EXPECT_NEAR(got.pixelSize(), want.pixelSize(), 1);  // the dialog counts whole points
  }
}

TEST(FontMapping, ColorRefRoundTrip) {
  // These values have a zero high byte. One with a stray high byte would not come back the same,
  // as QColor has no place for it.
  for (const uint32_t c : {0x000000u, 0xC40000u, 0x00C400u, 0x0000C4u, 0x123456u, 0xFFFFFFu}) {
    EXPECT_EQ(ColorRefFromColor(ColorFromColorRef(c)), c);
  }
  // The alpha of 0x80 is dropped and must not end up in the high byte.
  EXPECT_EQ(ColorRefFromColor(QColor(0x12, 0x34, 0x56, 0x80)), 0x563412u);
}

// --- The Fonts command on the main frame.

class FrameFonts : public FrameTest {
 protected:
  FrameServices Services() {
    // The base fixture's services are kept, and only the chooser is replaced by the scripted one.
    FrameServices s = FrameTest::Services();
    s.fontChooser = &chooser_;
    return s;
  }
  CMainFrame& StartWithChooser() {
    // Assigning builds the new frame before it destroys one still held, so tests that restart call
    // Stop() first.
    frame_ = std::make_unique<CMainFrame>(Services());
    frame_->show();
    QApplication::processEvents();
    // The startup pass is called by hand once the window is shown, and its events are run before
    // the test goes on.
    frame_->OnStartupPass();
    QApplication::processEvents();
    return *frame_;
  }
  // Runs the Fonts command; `inside` acts on the open dialog 139 and must close it.
  void RunFonts(CMainFrame& f, const std::function<void(CFontChoiceDlg&)>& inside) {
    bool ran = false;
    // Queued before the command is triggered, because trigger() returns only after the dialog has
    // closed. The lambda runs in the dialog's own event loop, so the locals it refers to are still
    // alive.
    QTimer::singleShot(0, &f, [&] {
      auto* dlg = f.findChild<CFontChoiceDlg*>();
      if (dlg != nullptr) {
        ran = true;
        inside(*dlg);
        if (dlg->isVisible()) {
          dlg->done(QDialog::Rejected);  // never leave the test waiting
        }
      }
    });
    f.CommandAction(ID_FONTS)->trigger();
    // Fails if no dialog was found among the frame's children, in which case the checks in
    // `inside` did not run at all.
    EXPECT_TRUE(ran);
  }
  static void Escape(QWidget& w) {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&w, &escape);
  }
  // Reads the registry directly and not the frame's font set. The result is empty when the value
  // does not exist.
  std::optional<RegValue> Stored(const std::string& name) const { return registry_.Get(kSettingsKey, name); }

  ScriptedFontChooser chooser_;
};

TEST_F(FrameFonts, FirstUseClosedAtOnceWritesAllSixValues) {
  UseJournals(journals_);
  CMainFrame& f = StartWithChooser();
  // Starting the frame writes no fonts, so whatever is found later was written by the command.
  for (const char* name : {"NameFont", "LogFont_1", "LogFont_5"}) {
    EXPECT_FALSE(Stored(name).has_value()) << name;
  }
  RunFonts(f, [](CFontChoiceDlg& dlg) { Escape(dlg); });

  const FontSet defaults = DefaultFontSet();
  ASSERT_TRUE(Stored("NameFont").has_value());
  EXPECT_EQ(Stored("NameFont")->type, RegType::kMultiSz);
  std::string names;
  for (int i = 0; i < 5; ++i) {
    // NameFont holds the five faces in one value, one line for each element, turned into a
    // multi-string for the comparison.
    names += "Ms Sans Serif\r\n";
  }
  EXPECT_EQ(Stored("NameFont")->data, TextToMultiString(names));
  for (size_t i = 0; i < 5; ++i) {
    // Value names count from 1 and elements from 0: elements[0] is stored as LogFont_1.
    const auto v = Stored("LogFont_" + std::to_string(i + 1));
    ASSERT_TRUE(v.has_value()) << i;
    EXPECT_EQ(v->type, RegType::kBinary);
    EXPECT_EQ(v->data, EncodeLogFont(defaults.elements[i])) << i;
  }
  EXPECT_TRUE(reporter_.entries.empty());
}

TEST_F(FrameFonts, ChangeShowsAtOnceEscapeStillSavesAndARestartReadsItBack) {
  UseJournals(journals_);
  CMainFrame& f = StartWithChooser();
  On(f).issueList()->setCurrentRow(0);
  QApplication::processEvents();

  int paints = 0;
  struct Counter : QObject {
    int* n;
    explicit Counter(int* count) : n(count) {}
    bool eventFilter(QObject*, QEvent* e) override {
      *n += e->type() == QEvent::Paint ? 1 : 0;
      // Returning false passes the event on, so the list still paints while it is being counted.
      return false;
    }
  } counter(&paints);
  On(f).articleList()->installEventFilter(&counter);

  QFont chosen(QStringLiteral("DejaVu Serif"));
  chosen.setPixelSize(21);
  // Answers are used in the order of the presses: the colour goes to element 1013 and the font to
  // 1015.
  chooser_.answers.push_back(ScriptedFontChooser::NewColour(QColor(0x10, 0x80, 0x20)));
  chooser_.answers.push_back(ScriptedFontChooser::NewFont(chosen));
  // The start value of -1 makes the check after the command fail if the lambda never gets as far
  // as counting.
  int paintsWhileOpen = -1;
  RunFonts(f, [&](CFontChoiceDlg& dlg) {
    // Let the dialog's own appearance settle first: only the change may repaint the list now.
    int settled = -1;
    // Ends at the first round that brings no new paint, and after 20 rounds at the latest.
    // Starting at -1 ensures that at least one round runs.
    for (int round = 0; round < 20 && settled != paints; ++round) {
      settled = paints;
      QApplication::processEvents();
    }
    FontChoiceDlgPage(dlg).PressElement(1013);
    FontChoiceDlgPage(dlg).PressElement(1015);
    QApplication::processEvents();
    paintsWhileOpen = paints - settled;
    Escape(dlg);
  });
  EXPECT_GT(paintsWhileOpen, 0);  // the article list repainted while the dialog was still open
  On(f).articleList()->removeEventFilter(&counter);

  // Red 0x10, green 0x80 and blue 0x20 are stored as 0x208010, with blue highest.
  EXPECT_EQ(On(f).fonts().elements[FontSet::kArticleTitle].colour, 0x208010u);
  EXPECT_EQ(On(f).fonts().elements[FontSet::kSectionTitle].font.faceName, "DejaVu Serif");
  EXPECT_EQ(On(f).fonts().elements[FontSet::kSectionTitle].font.height, -21);
  // A copy, since the frame that owns this set is stopped before the comparison.
  const FontSet chosenSet = On(f).fonts();

  Stop();
  CMainFrame& again = StartWithChooser();
  EXPECT_EQ(On(again).fonts(), chosenSet);
}

TEST_F(FrameFonts, StoredFontsComeBackByteForByteAndWriteFailuresAreReported) {
  UseJournals(journals_);
  // Saved before the frame starts, as the fonts are read from the registry at startup.
  SaveFontSet(registry_, OddFontSet(), reporter_);
  CMainFrame& f = StartWithChooser();
  FontSet expected = OddFontSet();
  EXPECT_EQ(On(f).fonts(), expected);

  // OK on an element and on the dialog without changing anything rewrites the same bytes.
  chooser_.answers.push_back(ScriptedFontChooser::Offered());
  // The refusals are set after startup, so they affect only the writes made when the dialog
  // closes.
  registry_.failingValues = {"NameFont", "LogFont_2"};
  RunFonts(f, [](CFontChoiceDlg& dlg) {
    FontChoiceDlgPage(dlg).PressElement(1019);
    FontChoiceDlgPage(dlg).PressOk();
  });
  EXPECT_EQ(On(f).fonts(), expected);
  // The five fonts are written as one transaction: one value refused, none written, each told.
  ASSERT_EQ(reporter_.entries.size(), 6u);
  // The names are written apart from the fonts, so their failure comes first as one entry.
  // LogFont_2 alone is refused, yet all five fonts are reported, which makes 1 + 5 = 6.
  EXPECT_EQ(reporter_.entries[0].text, "k.t.1");
  for (size_t i = 1; i < 6; ++i) {
    EXPECT_EQ(reporter_.entries[i].text, "k.t.2");
    EXPECT_EQ(reporter_.entries[i].caption, "Periscans");
  }

  // The old reports are cleared too, so the final check covers only the second save and the
  // restart.
  registry_.failingValues.clear();
  reporter_.entries.clear();
  // OK alone is enough to save the set again, without choosing an element. The restarted frame
  // must then read the same bytes.
  RunFonts(f, [](CFontChoiceDlg& dlg) { FontChoiceDlgPage(dlg).PressOk(); });
  Stop();
  CMainFrame& again = StartWithChooser();
  EXPECT_EQ(On(again).fonts(), expected);
  EXPECT_TRUE(reporter_.entries.empty());
}

}  // namespace
}  // namespace periscans::testing
