#pragma once
// Message boxes: how failures reach the user.
#include <string>

namespace periscans {

enum class ReportIcon { kNone, kError, kWarning, kInformation };

class MessageReporter {
 public:
  virtual ~MessageReporter() = default;
  // Shows `text` with `caption` (both UTF-8) and an OK button; returns when the user closed it.
  virtual void Report(const std::string& text, const std::string& caption, ReportIcon icon) = 0;
};

// Writes reports to stderr, one line each; for the headless front end.
class StderrReporter : public MessageReporter {
 public:
  void Report(const std::string& text, const std::string& caption, ReportIcon icon) override;
};

}  // namespace periscans
