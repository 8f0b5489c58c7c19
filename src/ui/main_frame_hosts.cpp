// What the main window does for the panes and the article list it holds (their host
// interfaces): the model, the status bar, the article list's repaint and focus.
#include "ui/main_frame.h"

#include <QLabel>
#include <QStatusBar>

#include "ui/contents_pane.h"
#include "ui/foliant_view.h"
#include "ui/left_view.h"

namespace periscans {

Catalogue& CMainFrame::catalogue() {
  return m_model.catalogue();
}

FavoritesStore& CMainFrame::favorites() {
  return m_model.favorites();
}

void CMainFrame::articlePressed(int index) {
  m_model.articlePressed(index);
}

void CMainFrame::openArticle(const std::string& link, bool inCatalogue) {
  if (m_pLeftView) {
    m_pLeftView->contentsPage().OpenArticle(link, inCatalogue);
  }
}

void CMainFrame::favoriteRemoved(int item, bool sectionRemoved) {
  m_model.articleRemoved(item);
  if (sectionRemoved) {
    m_model.forgetArticle();
    OnFavoritesReload();
  }
  UpdateCommandUI();
}

void CMainFrame::setArticleListMode(bool issueMode) {
  m_model.setIssueMode(issueMode);
}

void CMainFrame::sectionChosen(bool handOver) {
  if (handOver) {
    FocusRightView();
  }
  m_model.forgetArticle();
}

void CMainFrame::showBuildStatus(const QString& text) {
  if (m_wndStatusBar) {
    text.isEmpty() ? m_wndStatusBar->clearMessage() : m_wndStatusBar->showMessage(text);
  }
}

void CMainFrame::showSearchStatus(const QString& text) {
  if (!m_wndStatusBar) {
    return;
  }
  // The message pane keeps it (a temporary message would go with the next menu prompt).
  if (auto* pane = m_wndStatusBar->findChild<QLabel*>(QStringLiteral("messagePane"))) {
    pane->setText(text.isEmpty() ? QStringLiteral("Готово") : text);
  }
}

void CMainFrame::searchBegins(const std::optional<SearchQuery>& textQuery) {
  m_foundText.Reset(textQuery);
}

FullTextSearchThread::FoundTextSink CMainFrame::foundTextSink() {
  if (!m_bShowFoundText) {
    return {};  // read from the article files if the lines are turned on later
  }
  return [this](int issue, std::string&& packed) { m_foundText.Keep(issue, std::move(packed)); };
}

const std::vector<Snippet>* CMainFrame::foundText(int issue, int slot) {
  if (!m_bShowFoundText || !m_foundText.active()) {
    return nullptr;
  }
  return &m_foundText.Get(catalogue(), issue, slot);
}

bool CMainFrame::IsIssueMode() const {
  return m_model.issueMode();
}

void CMainFrame::OnFavoritesReload() {
  if (m_pLeftView) {
    m_pLeftView->favoritesPage().Reload();
  }
}

void CMainFrame::InvalidateRightView() {
  if (m_pRightView) {
    m_pRightView->update();
  }
}

void CMainFrame::FocusRightView() {
  if (m_pRightView) {
    m_pRightView->setFocus(Qt::OtherFocusReason);
  }
}

}  // namespace periscans
