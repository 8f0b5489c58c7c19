#include "ui/frame_model.h"

#include "core/favorites_edit.h"

namespace periscans {

FrameModel::FrameModel(QObject* parent) : QObject(parent) {}

void FrameModel::setCurrentList(int index) {
  if (m_currentList == index) {
    return;
  }
  m_currentList = index;
  emit currentListChanged(index);
}

void FrameModel::setIssueMode(bool issueMode) {
  if (m_issueMode == issueMode) {
    return;
  }
  m_issueMode = issueMode;
  emit issueModeChanged(issueMode);
}

void FrameModel::articlePressed(int index) {
  m_curArticle = index;
  m_noArticleSelected = false;
}

void FrameModel::articleRemoved(int item) {
  // The Read command must not open another item than the one clicked, nor one that is gone.
  AdjustClickedAfterRemove(item, m_curArticle, m_noArticleSelected);
}

}  // namespace periscans
