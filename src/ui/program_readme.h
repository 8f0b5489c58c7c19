#pragma once
// The program's help text for "Читать Readme" and F1: "Readme.htm" of the current directory, else
// the copy installed with the program, else (a program run from a build) the checkout's
// examples/Readme.htm (FindReadme, core/readme.h). GUI thread only.
#include <optional>
#include <string>

namespace periscans {

class DesktopOpener;
class MessageReporter;

// The Readme to open (Windows-1251); nullopt when there is none.
std::optional<std::string> ProgramReadme();

// Hands ProgramReadme() to `opener`; when there is none, tells the user so through `reporter`
// (caption "Periscans", warning) instead of handing on a file that does not exist.
void OpenProgramReadme(DesktopOpener& opener, MessageReporter& reporter);

}  // namespace periscans
