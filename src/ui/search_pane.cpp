#include "ui/search_pane.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <algorithm>
#include <functional>
#include <utility>

#include "core/match_text.h"
#include "core/title_search.h"
#include "platform/codepage.h"
#include "platform/qt/dialog_units.h"
#include "ui/choice_list.h"
#include "ui/full_text_search_thread.h"
#include "ui/search_pane_host.h"

namespace periscans {

namespace {

// The page's window: lays its controls out on every resize; Enter anywhere on it that no control
// takes presses the default button.
class SearchPageWindow : public QFrame {
 public:
  SearchPageWindow(QWidget* parent, std::function<void()> onSize, std::function<void()> onEnter)
      : QFrame(parent), m_onSize(std::move(onSize)), m_onEnter(std::move(onEnter)) {}

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QFrame::resizeEvent(event);
    m_onSize();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      event->accept();
      m_onEnter();
      return;
    }
    QFrame::keyPressEvent(event);
  }

 private:
  std::function<void()> m_onSize;
  std::function<void()> m_onEnter;
};

const QString kWordsCaption = QStringLiteral("Слово(а) для поиска:");
const QString kResultsCaption = QStringLiteral("Номера журналов с этим словом:");

QString Shown(const std::string& cp1251) {
  return QString::fromStdString(Cp1251ToUtf8(cp1251));
}

// A control of the template at `rect` (dialog units), named for what it is.
template <typename Widget>
Widget* Control(Widget* widget, const char* name, const QRect& rect) {
  widget->setObjectName(QLatin1String(name));
  widget->setGeometry(rect);
  return widget;
}

// How far a group box's contents lie inside it in the box's style and font: its caption above,
// its border on the other sides.
QMargins GroupBoxFrame(const QGroupBox& box) {
  QStyleOptionGroupBox option;
  option.initFrom(&box);
  option.text = box.title();
  option.textAlignment = box.alignment();
  option.lineWidth = 1;
  option.midLineWidth = 0;
  option.subControls = QStyle::SC_GroupBoxFrame;
  if (!box.title().isEmpty()) {
    option.subControls |= QStyle::SC_GroupBoxLabel;
  }
  option.rect = QRect(0, 0, 400, 400);
  const QRect contents =
      box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, &box);
  return QMargins(contents.left(), contents.top(), option.rect.right() - contents.right(),
                  option.rect.bottom() - contents.bottom());
}

QLabel* Static(QWidget* parent, const QString& text, const char* name, const QRect& rect) {
  QLabel* label = Control(new QLabel(text, parent), name, rect);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return label;
}

constexpr char kNothingFoundNote[] = "nothingFoundNote";

// The note that a search found nothing, to assistive technology: a notification named by its
// text. A screen reader speaks a notification when it appears (AT-SPI's "showing" state), which it
// does not do for a changed name or an alert of a control without the focus.
class NothingFoundAccessible : public QAccessibleWidget {
 public:
  explicit NothingFoundAccessible(QLabel* note) : QAccessibleWidget(note, QAccessible::Notification) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      return static_cast<const QLabel*>(widget())->text();
    }
    return QAccessibleWidget::text(t);
  }
};

QAccessibleInterface* NothingFoundFactory(const QString& key, QObject* object) {
  if (key == QLatin1String("QLabel") && object != nullptr &&
      object->objectName() == QLatin1String(kNothingFoundNote)) {
    return new NothingFoundAccessible(static_cast<QLabel*>(object));
  }
  return nullptr;
}

void InstallNothingFoundAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(&NothingFoundFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace

const QString CSearchPane::kNothingFound = QStringLiteral("Ничего не найдено");
const QString CSearchPane::kTextSearchRuns = QStringLiteral("Идет поиск слов в текстах статей...");

QString CSearchPane::FoundText(int articles, int issues) {
  return QStringLiteral("Найдено статей: %1, номеров: %2").arg(articles).arg(issues);
}

QString CSearchPane::ProblemsText(const FullTextProblems& problems) {
  QString text;
  if (problems.unreadable > 0) {
    text += QStringLiteral("; не удалось прочитать файлов статей: %1").arg(problems.unreadable);
  }
  if (problems.outOfDescriptors) {
    text += QStringLiteral("; поиск прерван: не хватает дескрипторов файлов");
  }
  return text;
}

QString CSearchPane::IndexText(FullTextSearchThread::IndexUse use, const FullTextProblems& problems) {
  switch (use) {
    case FullTextSearchThread::IndexUse::kNotAsked:
      return {};
    case FullTextSearchThread::IndexUse::kMissing:
      return QStringLiteral("; указатель текстов статей ещё не построен");
    case FullTextSearchThread::IndexUse::kUnusable:
      return QStringLiteral("; указатель текстов статей не читается и будет построен заново");
    case FullTextSearchThread::IndexUse::kUsed:
      break;
  }
  return problems.notIndexed > 0
             ? QStringLiteral("; прочитано файлов вне указателя текстов: %1").arg(problems.notIndexed)
             : QString();
}

CSearchPane::CSearchPane(SearchPaneHost& host) : m_host(host) {}

DialogUnits CSearchPane::TemplateUnits(const QFont& font) {
  // Captions wider than the template's boxes in the font at hand widen the units, so that the
  // page keeps its proportions and the captions stay whole.
  DialogUnits du(font);
  const QFontMetrics fm(font);
  du.FitWidth(fm.horizontalAdvance(kWordsCaption) + 2, 69);
  du.FitWidth(fm.horizontalAdvance(kResultsCaption) + 2, 138);
  return du;
}

CSearchPane::~CSearchPane() {
  DestroyWindow();
}

QWidget* CSearchPane::Create(QWidget* parent) {
  DestroyWindow();
  auto* wnd = new SearchPageWindow(
      parent, [this] { OnSize(); },
      [this] {
        if (m_btnSearch && m_btnSearch->isEnabled()) {
          m_btnSearch->click();
        }
      });
  m_wnd = wnd;
  wnd->setObjectName(QStringLiteral("searchPage"));  // dialog 131
  wnd->setFrameShape(QFrame::StyledPanel);
  wnd->setFrameShadow(QFrame::Sunken);
  wnd->setAutoFillBackground(true);
  wnd->setFont(m_pageFont.value_or(DialogFont()));
  const DialogUnits du = TemplateUnits(wnd->font());

  // Dialog 131, in the template's order, which is also the order of the Tab key.
  m_stcWords = Static(wnd, kWordsCaption, "wordsLabel", du.Rect(8, 0, 69, 10));
  m_cbWords = Control(new QComboBox(wnd), "wordsBox", du.Rect(7, 11, 138, 58));
  m_chkWholeWord =
      Control(new QCheckBox(QStringLiteral("Cлово целиком"), wnd), "wholeWordCheck", du.Rect(7, 25, 66, 10));
  m_chkMatchCase = Control(new QCheckBox(QStringLiteral("С учетом регистра"), wnd), "matchCaseCheck",
                           du.Rect(7, 36, 74, 10));
  m_btnSearch =
      Control(new QPushButton(QStringLiteral("Искать"), wnd), "searchButton", du.Rect(108, 25, 37, 12));
  m_grpWhere =
      Control(new QGroupBox(QStringLiteral("Где искать"), wnd), "whereGroup", du.Rect(7, 45, 138, 18));
  m_radInTitles =
      Control(new QRadioButton(QStringLiteral("В названиях"), wnd), "inTitlesRadio", du.Rect(19, 53, 54, 9));
  m_radInText =
      Control(new QRadioButton(QStringLiteral("В тексте"), wnd), "inTextRadio", du.Rect(92, 53, 42, 9));
  m_stcResults = Static(wnd, kResultsCaption, "resultsLabel", du.Rect(7, 63, 138, 10));
  m_lbResults = Control(new CChoiceList(wnd), "resultList", du.Rect(7, 74, 138, 59));
  InstallNothingFoundAccessibility();
  // Named before it is given a text: its accessible interface is made (and kept) at the first
  // change, and the factory knows it by its name.
  auto* note = new QLabel(wnd);
  note->setObjectName(QLatin1String(kNothingFoundNote));
  note->setText(kNothingFound);
  m_stcNothingFound = Control(note, kNothingFoundNote, du.Rect(9, 75, 134, 10));
  m_stcNothingFound->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  m_stcNothingFound->setFont(m_lbResults->font());
  m_stcNothingFound->setAttribute(Qt::WA_TransparentForMouseEvents);  // the list's clicks stay the list's
  m_stcNothingFound->hide();

  // A radio button no shorter than its style draws it (a large font, another style).
  for (QRadioButton* radio : {m_radInTitles, m_radInText}) {
    radio->resize(radio->width(), std::max(radio->height(), radio->sizeHint().height()));
  }
  m_cbWords->setEditable(true);
  // The list is the history, kept by the page; typed words are neither added nor completed.
  m_cbWords->setInsertPolicy(QComboBox::NoInsert);
  m_cbWords->setCompleter(nullptr);
  m_stcWords->setBuddy(m_cbWords);
  // The box's own field and drop-down list are what a screen reader lands on: they carry its name.
  m_cbWords->lineEdit()->setAccessibleName(m_stcWords->text());
  m_cbWords->view()->setAccessibleName(m_stcWords->text());
  m_btnSearch->setDefault(true);
  m_lbResults->setSelectionMode(QAbstractItemView::SingleSelection);
  m_lbResults->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_lbResults->setUniformItemSizes(true);
  m_stcResults->setBuddy(m_lbResults);
  // A list view does not take its name from its label.
  m_lbResults->setAccessibleName(m_stcResults->text());
  wnd->setFocusProxy(m_cbWords);

  QObject::connect(m_btnSearch, &QPushButton::clicked, wnd, [this] { OnSearch(); });
  // The buttons' state, however it changed (mouse, keyboard or an assistive "Toggle"), is the mode.
  QObject::connect(m_radInTitles, &QRadioButton::toggled, wnd, [this](bool on) {
    if (on) {
      m_bInTitles = true;
    }
  });
  QObject::connect(m_radInText, &QRadioButton::toggled, wnd, [this](bool on) {
    if (on) {
      m_bInTitles = false;
    }
  });
  // A change of selection picks the issue (the current row alone is not enough: the list makes
  // the first row current, unselected, when it gains the focus with none chosen), and a click on
  // the row already picked picks it again.
  QObject::connect(m_lbResults->selectionModel(), &QItemSelectionModel::selectionChanged, wnd,
                   [this](const QItemSelection& selected) {
                     if (!selected.isEmpty() && !selected.indexes().isEmpty()) {
                       // Walking the list with the keyboard keeps the place in the list.
                       OnSelChange(selected.indexes().first().row(), !m_lbResults->keepsFocus());
                     }
                   });
  QObject::connect(m_lbResults, &QListWidget::clicked, wnd, [this](const QModelIndex& index) {
    if (m_lbResults->selectionModel()->isSelected(index)) {
      OnSelChange(index.row(), true);
    }
  });
  QObject::connect(m_lbResults, &QListWidget::itemDoubleClicked, wnd,
                   [this](QListWidgetItem*) { OnDblClk(); });
  // Return on the issue picked hands the keyboard to its articles (not to "Искать").
  m_lbResults->setHandOver([this](int row) { OnSelChange(row, true); });

  OnInitDialog();
  wnd->show();
  OnSize();
  return wnd;
}

void CSearchPane::OnInitDialog() {
  UpdateData(false);
  m_pFoundIssues.clear();
  m_bResultSelected = false;
  m_radInTitles->setChecked(true);
  m_bInTitles = true;
  // The first window of a run takes up the mode the previous run ended in.
  if (m_bStartInText) {
    m_bStartInText = false;
    m_radInText->setChecked(true);
  }
  m_strHistory.FillRows();
  ShowHistoryRows();
}

void CSearchPane::UpdateData(bool save) {
  if (save) {
    m_strWords = Utf8ToCp1251(m_cbWords->currentText().toStdString());
    m_bWholeWord = m_chkWholeWord->isChecked() ? 1 : 0;
    m_bMatchCase = m_chkMatchCase->isChecked() ? 1 : 0;
    // What the radio buttons show is what is searched, whatever reached them.
    m_bInTitles = !m_radInText->isChecked();
  } else {
    m_cbWords->setEditText(Shown(m_strWords));
    m_chkWholeWord->setChecked(m_bWholeWord != 0);
    m_chkMatchCase->setChecked(m_bMatchCase != 0);
  }
}

void CSearchPane::ShowHistoryRows() {
  // Filling the list must not replace the words in the edit field.
  const QString words = m_cbWords->currentText();
  const QSignalBlocker block(m_cbWords);
  m_cbWords->clear();
  for (const std::string& row : m_strHistory.rows()) {
    m_cbWords->addItem(Shown(row));
  }
  m_cbWords->setCurrentIndex(-1);
  m_cbWords->setEditText(words);
}

void CSearchPane::DestroyWindow() {
  StopSearch();
  m_bResultSelected = false;
  if (m_wnd) {
    QWidget* wnd = m_wnd;
    m_wnd = nullptr;
    m_stcWords = nullptr;
    m_cbWords = nullptr;
    m_chkWholeWord = nullptr;
    m_chkMatchCase = nullptr;
    m_btnSearch = nullptr;
    m_grpWhere = nullptr;
    m_radInTitles = nullptr;
    m_radInText = nullptr;
    m_stcResults = nullptr;
    m_lbResults = nullptr;
    m_stcNothingFound = nullptr;
    wnd->disconnect();
    delete wnd;
  }
}

void CSearchPane::OnSize() {
  if (!m_wnd || !m_stcWords || !m_stcResults) {
    return;
  }
  const QRect client = m_wnd->contentsRect();
  const int W = client.width();
  const int H = client.height();
  auto place = [&](QWidget* control, int x, int y, int width, int height) {
    control->setGeometry(client.x() + x, client.y() + y, width, height);
    control->update();
  };
  const int h1009 = m_stcWords->height();
  const int h1005 = m_chkWholeWord->height();
  const int h1006 = m_chkMatchCase->height();
  const int h1013 = m_radInTitles->height();
  const int h1014 = m_radInText->height();
  const int h1010 = m_stcResults->height();
  const int yA = h1009 + 5 + h1005 + 5;
  const int yB = yA + h1006;
  // The group box's caption and border need room around the radio buttons; the template's
  // proportions give it wherever they are enough.
  const QMargins frame = GroupBoxFrame(*m_grpWhere);
  const int yC = std::max(yB + h1006 + 15, yB + h1006 + frame.top() + 1);
  const int g = static_cast<int>(h1014 * 2.1);
  const int b = yC + h1013 + h1014 / 5;
  const int groupTop = std::min(b - g, yC - frame.top());
  const int groupBottom = std::max(b, yC + h1013 + frame.bottom());
  const int yL = groupBottom + 5 + h1010 + 5;
  place(m_stcWords, 20, 5, m_stcWords->width(), h1009);
  place(m_cbWords, 7, h1009 + 5, W - 14, kWordBoxHeight);
  place(m_chkWholeWord, 10, yA, m_chkWholeWord->width(), h1005);
  place(m_btnSearch, W - 7 - m_btnSearch->width(), yA, m_btnSearch->width(), m_btnSearch->height());
  place(m_chkMatchCase, 10, yB, m_chkMatchCase->width(), h1006);
  place(m_radInTitles, 20, yC, m_radInTitles->width(), h1013);
  place(m_radInText, W - 10 - m_radInText->width(), yC, m_radInText->width(), h1013);
  place(m_grpWhere, 7, groupTop, W - 14, groupBottom - groupTop);
  place(m_stcResults, 7, groupBottom + 5, m_stcResults->width(), h1010);
  place(m_lbResults, 7, yL, W - 14, H - 5 - yL);
  // In the list's first row, over the list.
  const int inset = m_lbResults->frameWidth() + 2;
  place(m_stcNothingFound, 7 + inset, yL + inset, std::max(0, W - 14 - 2 * inset),
        std::min(m_stcNothingFound->sizeHint().height(), std::max(0, H - 5 - yL - 2 * inset)));
  m_stcNothingFound->raise();
}

void CSearchPane::OnSearch() {
  if (!m_wnd || searchRunning()) {
    return;
  }
  // Words that Windows-1251 cannot hold would be searched with "?" in their place.
  const std::string refused = CharacterOutsideCp1251(m_cbWords->currentText().toStdString());
  if (!refused.empty()) {
    m_host.reporter().Report(PhraseRefusedText(refused), kPhraseRefusedCaption, ReportIcon::kWarning);
    return;
  }
  m_lbResults->clear();
  m_stcNothingFound->hide();
  m_pFoundIssues.clear();
  UpdateData(true);
  Catalogue& cat = m_host.catalogue();
  // Clears every issue's hits and the article list's issue; gives the phrase as searched.
  m_strPhrase = BeginSearch(cat, m_strWords, m_bMatchCase != 0);
  m_host.model().setCurrentList(-1);
  m_host.repaintArticleList();
  m_lbResults->setAccessibleName(m_stcResults->text());
  if (m_strPhrase.empty()) {
    m_host.showSearchStatus(QString());
    return;
  }
  const SearchQuery query{m_strPhrase, m_bMatchCase != 0, m_bWholeWord != 0};
  m_host.searchBegins(m_bInTitles ? std::nullopt : std::optional<SearchQuery>(query));
  if (m_bInTitles) {
    for (const int issue : SearchTitles(cat, query)) {
      AppendResult(issue);
    }
    ShowOutcome();
  } else {
    StartTextSearch();
  }
  // The words as typed go to the top of the history unless a row shows them already.
  if (m_strHistory.Record(m_strWords)) {
    ShowHistoryRows();
  }
}

void CSearchPane::AppendResult(int issue) {
  const Catalogue& cat = m_host.catalogue();
  if (!m_lbResults || issue < 0 || issue >= static_cast<int>(cat.issues.size()) ||
      m_pFoundIssues.size() >= cat.issues.size()) {
    return;
  }
  m_pFoundIssues.push_back(issue);
  m_lbResults->addItem(Shown(cat.issues[issue].displayName));
}

void CSearchPane::StartTextSearch() {
  Catalogue& cat = m_host.catalogue();
  const int issueCount = SearchedIssueCount(cat);
  m_pFoundIssues.reserve(static_cast<size_t>(issueCount));
  auto* search = new FullTextSearchThread(cat, SearchQuery{m_strPhrase, m_bMatchCase != 0, m_bWholeWord != 0},
                                          0, m_host.dialogOwner(), m_workerObserver, m_host.textIndexPlace(),
                                          m_host.foundTextSink());
  m_search = search;
  QObject::connect(search, &FullTextSearchThread::issueBegun, search, [this, search](int issue) {
    const Catalogue& c = m_host.catalogue();
    if (issue >= 0 && issue < static_cast<int>(c.issues.size())) {
      // Reported with the end of the search, the dialog closes right after.
      if (search->running()) {
        m_dlgProgress.OnSearchProgress(issue, c.issues[issue].displayName);
      } else {
        m_dlgProgress.OnSearchEnding(c.issues[issue].displayName);
      }
    }
  });
  QObject::connect(search, &FullTextSearchThread::issuesFound, search, [this](const QList<int>& issues) {
    for (const int issue : issues) {
      AppendResult(issue);
    }
  });
  QObject::connect(search, &FullTextSearchThread::finished, search, [this] { OnTextSearchEnded(); });
  m_btnSearch->setEnabled(false);
  m_host.showSearchStatus(kTextSearchRuns);
  m_dlgProgress.Create(m_host.dialogOwner(), issueCount, [this] {
    if (m_search) {
      m_search->Cancel();
    }
  });
}

void CSearchPane::OnTextSearchEnded() {
  m_dlgProgress.OnSearchProgress(-1);
  FullTextProblems problems;
  auto indexUse = FullTextSearchThread::IndexUse::kNotAsked;
  if (m_search) {
    problems = m_search->problems();
    indexUse = m_search->indexUse();
    // Deleted once its signal has returned.
    m_search->deleteLater();
    m_search = nullptr;
  }
  if (m_btnSearch) {
    m_btnSearch->setEnabled(true);
  }
  ShowOutcome(problems, indexUse);
  m_host.textSearchIndexed(indexUse, problems.notIndexed);
}

void CSearchPane::ShowOutcome(const FullTextProblems& problems, FullTextSearchThread::IndexUse indexUse) {
  const Catalogue& cat = m_host.catalogue();
  int articles = 0;
  for (const int i : m_pFoundIssues) {
    const IssueRecord& issue = cat.issues[static_cast<size_t>(i)];
    const int walk = issue.WalkCount();
    for (int j = 0; j < walk; ++j) {
      articles += issue.articles.State(static_cast<size_t>(j)) == Found ? 1 : 0;
    }
  }
  const int issues = static_cast<int>(m_pFoundIssues.size());
  if (issues > 0) {
    m_host.showSearchStatus(FoundText(articles, issues) + ProblemsText(problems) +
                            IndexText(indexUse, problems));
    return;
  }
  // The list stays empty: the status bar says that nothing was found, and so do the list's name
  // and the note in its first row, which a screen reader announces as it appears.
  m_host.showSearchStatus(kNothingFound + ProblemsText(problems) + IndexText(indexUse, problems));
  if (!m_lbResults) {
    return;
  }
  m_lbResults->setAccessibleName(m_stcResults->text() + QStringLiteral(" ") + kNothingFound.toLower());
  m_stcNothingFound->show();
  m_stcNothingFound->raise();
}

void CSearchPane::KeepControls() {
  if (m_wnd) {
    UpdateData(true);
  }
}

bool CSearchPane::searchRunning() const {
  return m_search && m_search->running();
}

void CSearchPane::StopSearch() {
  if (!m_search) {
    return;
  }
  FullTextSearchThread* search = m_search;
  m_search = nullptr;
  search->Stop();
  search->disconnect();
  search->deleteLater();
  m_dlgProgress.DestroyWindow();
  if (m_btnSearch) {
    m_btnSearch->setEnabled(true);
  }
}

void CSearchPane::ForgetResults() {
  m_pFoundIssues.clear();
  if (m_lbResults) {
    const QSignalBlocker block(m_lbResults);
    m_lbResults->clear();
    m_lbResults->setAccessibleName(m_stcResults->text());
    m_stcNothingFound->hide();
  }
  if (m_bResultSelected) {
    m_bResultSelected = false;
    m_host.selectionChanged();
  }
}

void CSearchPane::OnSelChange(int row, bool handOver) {
  if (row < 0 || row >= static_cast<int>(m_pFoundIssues.size())) {
    return;
  }
  m_host.model().setCurrentList(m_pFoundIssues[static_cast<size_t>(row)]);
  m_host.repaintArticleList();
  if (handOver) {
    m_host.focusArticleList();
  }
  m_bResultSelected = true;
  m_host.selectionChanged();
}

void CSearchPane::OnDblClk() {
  m_host.openArticle(std::string(), true);
}

}  // namespace periscans
