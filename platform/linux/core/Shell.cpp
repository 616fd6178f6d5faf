/*
 * Hands a file to the desktop opener, xdg-open, or to a handler registered for a verb. Handlers
 * live in one map keyed by verb, which SetShellVerbHandler fills and ShellExecuteA reads: an empty
 * verb or "open" goes to xdg-open, and any other verb goes to its handler.
 */
#include "Shell.h"

#include <QDir>
#include <QProcess>
#include <QString>
#include <map>
#include <string>

#include "CodePage.h"

namespace {

// A function-local static is built on first use. The transparent std::less<> lets a string_view
// verb be looked up without building a std::string.
std::map<std::string, ShellVerbHandler, std::less<>>& VerbHandlers() {
  static std::map<std::string, ShellVerbHandler, std::less<>> handlers;
  return handlers;
}

}  // namespace

AnsiString ShellOpenerArgument(std::string_view file) {
  if (file.empty() || file.front() != '-') return AnsiString(file);
  return "./" + AnsiString(file);
}

ShellVerbHandler SetShellVerbHandler(std::string_view verb, ShellVerbHandler handler) {
  auto& handlers = VerbHandlers();
  ShellVerbHandler previous;
  if (const auto found = handlers.find(verb); found != handlers.end()) {
    previous = std::move(found->second);
    handlers.erase(found);
  }
  // An empty handler is only erased, so a later ShellExecuteA with that verb answers 31.
  if (handler) handlers.emplace(std::string(verb), std::move(handler));
  return previous;
}

int ShellExecuteA(HWND window, const char* verb, std::string_view file, const char*, const char*, int showCommand) {
  const std::string_view action = verb ? verb : "";
  if (!action.empty() && action != "open") {
    const auto& handlers = VerbHandlers();
    const auto found = handlers.find(action);
    if (found == handlers.end()) return 31;  // no association for that verb
    if (file.empty()) return 2;
    // Copied, so a handler that calls SetShellVerbHandler for its own verb does not destroy the
    // function it is running.
    const ShellVerbHandler handler = found->second;  // the handler may replace itself
    return handler(window, file, showCommand);
  }
  if (file.empty()) return 2;
  const QString argument = AnsiToQString(ShellOpenerArgument(file));
  return QProcess::startDetached(QStringLiteral("xdg-open"), {argument}) ? 42 : 2;
}
