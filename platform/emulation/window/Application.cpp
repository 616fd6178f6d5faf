#include "Application.h"

#include <QFileDialog>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSemaphore>
#include <QSessionManager>
#include <QSpacerItem>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "CodePage.h"
#include "Dialogs.h"
#include "Termination.h"

namespace {

struct TApplicationWindow {
  bool Visible = true;
  bool ShowMainForm = true;
  QPointer<QWidget> MainForm;
  bool MainFormCreating = false;
  std::optional<bool> MainFormVisibleWhenCreated;
  std::vector<QPointer<QWidget>> HiddenWindows;
};

TApplicationWindow& AppWindow() {
  static TApplicationWindow state;
  return state;
}

// The windows that carry taskbar entries: not menus, tips or the tray's own icon window.
bool IsApplicationWindow(const QWidget* widget) {
  const Qt::WindowType type = widget->windowType();
  return (type == Qt::Window || type == Qt::Dialog) && !widget->inherits("QSystemTrayIconSys");
}

// How wide a window must be for the window manager's title bar to show the whole caption: the
// caption in a bold title font, beside the window's icon and up to four buttons as wide as the bar
// is high.
int TitleBarWidth(const QString& caption) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  font.setBold(true);
  const QFontMetrics metrics(font);
  const int bar = metrics.height() + 8;
  return metrics.horizontalAdvance(caption) + 5 * bar;
}

// Makes the box at least as wide as its caption needs (within the screen): a short text must not
// cut the caption short.
void WidenForCaption(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  const QMargins margins = grid->contentsMargins();
  int width = TitleBarWidth(box.windowTitle()) - margins.left() - margins.right();
  if (const QScreen* screen = box.screen()) width = std::min(width, screen->availableGeometry().width() * 3 / 4);
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                grid->columnCount());
}

int ShowWidgetMessageBox(const MessageBoxRequest& request) {
  QMessageBox box;
  box.setWindowTitle(AnsiToQString(request.Caption));
  box.setText(AnsiToQString(request.Text));
  switch (request.Flags & 0xF0u) {
    case MB_ICONERROR:
      box.setIcon(QMessageBox::Critical);
      break;
    case MB_ICONQUESTION:
      box.setIcon(QMessageBox::Question);
      break;
    case MB_ICONWARNING:
      box.setIcon(QMessageBox::Warning);
      break;
    case MB_ICONINFORMATION:
      box.setIcon(QMessageBox::Information);
      break;
    default:
      break;
  }
  // The buttons in the order the flags name them.
  QList<QMessageBox::StandardButton> buttons;
  switch (request.Flags & 0xFu) {
    case MB_OKCANCEL:
      buttons = {QMessageBox::Ok, QMessageBox::Cancel};
      break;
    case MB_YESNOCANCEL:
      buttons = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
      break;
    case MB_YESNO:
      buttons = {QMessageBox::Yes, QMessageBox::No};
      break;
    case MB_RETRYCANCEL:
      buttons = {QMessageBox::Retry, QMessageBox::Cancel};
      break;
    default:
      buttons = {QMessageBox::Ok};
      break;
  }
  for (const QMessageBox::StandardButton button : buttons) box.addButton(button);
  const qsizetype defaultButton = (request.Flags & MB_DEFBUTTON2) != 0 && buttons.size() > 1 ? 1 : 0;
  box.setDefaultButton(buttons[defaultButton]);
  WidenForCaption(box);
  // A request to end the program closes the box, which then gives the answer of nobody there.
  bool unattended = false;
  const TTerminationWatch closeOnTermination([&box, &unattended] {
    unattended = true;
    box.done(QMessageBox::Cancel);
  });
  const int button = box.exec();
  if (unattended) return UnattendedAnswer(request.Flags);
  switch (button) {
    case QMessageBox::Cancel:
      return IDCANCEL;
    case QMessageBox::Yes:
      return IDYES;
    case QMessageBox::No:
      return IDNO;
    case QMessageBox::Retry:
      return IDRETRY;
    default:
      return IDOK;
  }
}

// The windows' fonts, as the program names them, are found under the names of free look-alikes.
// The application's own font is the windows' font too: a control that does not inherit its
// window's font (one with a style sheet of its own) falls back to it.
void SubstituteFonts() {
  const QStringList sans = {QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"), QStringLiteral("Arimo"),
                            QStringLiteral("DejaVu Sans")};
  for (const QString& family : {QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"), QStringLiteral("Tahoma")})
    QFont::insertSubstitutions(family, sans);
  QApplication::setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
}

// "Text|*.a;*.b|Other|*.c" as the file dialog's name filters "Text (*.a *.b)".
QStringList NameFilters(const AnsiString& filter) {
  const QStringList parts = AnsiToQString(filter).split(u'|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    // The file system tells case apart; offer the upper-case spelling of each pattern too.
    QStringList patterns;
    for (const QString& pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
      patterns << pattern;
      if (pattern.toUpper() != pattern) patterns << pattern.toUpper();
    }
    // The description often repeats its patterns: "JPEG (*.jpg)".
    const QString name = parts[i].section(u'(', 0, 0).trimmed();
    filters << name + QStringLiteral(" (") + patterns.join(u' ') + u')';
  }
  return filters;
}

std::optional<AnsiString> ShowWidgetFileDialog(const OpenDialogRequest& request) {
  QFileDialog dialog(nullptr, AnsiToQString(request.Title), AnsiToQString(request.InitialDir));
  dialog.setNameFilters(NameFilters(request.Filter));
  dialog.setAcceptMode(request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!request.DefaultExt.empty()) dialog.setDefaultSuffix(AnsiToQString(request.DefaultExt));
  if (!request.FileName.empty()) dialog.selectFile(AnsiToQString(request.FileName));
  const TTerminationWatch closeOnTermination([&dialog] { dialog.reject(); });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString chosen = dialog.selectedFiles().constFirst();
  std::optional<AnsiString> name = QStringToAnsi(chosen);
  if (!name) {
    QMessageBox::warning(nullptr, dialog.windowTitle(),
                         QStringLiteral("The name of \"%1\" holds characters this program cannot keep.").arg(chosen));
  }
  return name;
}

// The application from Run on, until it is destroyed: an exit() meanwhile came from inside.
TApplication* RunningApplication = nullptr;

void EndedFromInside() {
  TApplication* const application = std::exchange(RunningApplication, nullptr);
  if (!application || !application->OnEndedFromInside) return;
  NoteTerminationRequest();
  application->OnEndedFromInside();
}

QtMessageHandler PreviousMessageHandler = nullptr;

// Qt's Wayland plugin says that the connection to the compositor broke, on its event thread, and
// then ends the process with _exit(), which runs no atexit handler. The end from inside is handled
// on that message, on the user-interface thread; the event thread waits for it, a minute at most.
void HandleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  PreviousMessageHandler(type, context, message);
  if (type != QtWarningMsg || !message.startsWith(u"The Wayland connection")) return;
  QCoreApplication* const application = QCoreApplication::instance();
  if (!application || QThread::currentThread() == application->thread()) {
    EndedFromInside();
    return;
  }
  const auto handled = std::make_shared<QSemaphore>();
  QMetaObject::invokeMethod(
      application,
      [handled] {
        EndedFromInside();
        handled->release();
      },
      Qt::QueuedConnection);
  [[maybe_unused]] const bool inTime = handled->tryAcquire(1, 60000);
}

}  // namespace

void InstallWidgetMessageBoxes() {
  SetMessageBoxHandler(ShowWidgetMessageBox);
  SetOpenDialogHandler(ShowWidgetFileDialog);
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // The program ends when its main window closes, not when its last visible window does: it lives
  // on in the tray with every window hidden.
  setQuitOnLastWindowClosed(false);
  InstallWidgetMessageBoxes();
  SubstituteFonts();
}

void TApplication::CloseOnTermination(QWidget* mainWindow) {
  QPointer<QWidget> window(mainWindow);
  // Once the loop has ended the window is closed already; the watch stays, so that a request
  // during the last save is remembered instead of ending the program half-way.
  CloseWatch = std::make_unique<TTerminationWatch>([this, window] {
    if (window && Running) window->close();
  });
  // The session may still be cancelled: keep what is on view, but do not end.
  connect(this, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
    if (OnCommitData) OnCommitData();
  });
}

TApplication::~TApplication() {
  if (RunningApplication == this) RunningApplication = nullptr;
  if (PreviousMessageHandler) qInstallMessageHandler(std::exchange(PreviousMessageHandler, nullptr));
  CloseWatch.reset();
  SetMessageBoxHandler(nullptr);
  SetOpenDialogHandler(nullptr);
}

int TApplication::Run() {
  // Registered this late so that it runs before the statics the program has used so far are gone.
  static const bool registered = std::atexit(EndedFromInside) == 0;
  if (registered) RunningApplication = this;
  if (!PreviousMessageHandler) PreviousMessageHandler = qInstallMessageHandler(HandleMessage);
  Running = true;
  const int result = exec();
  Running = false;
  return result;
}

void TApplication::SetTitle(const AnsiString& title) {
  SetApplicationTitle(title);
  setApplicationName(AnsiToQString(title));
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    HandleException(error);
    return true;
  }
}

void ShowApplicationWindow(bool show) {
  TApplicationWindow& app = AppWindow();
  app.Visible = show;
  if (!QApplication::instance()) return;
  if (show) {
    for (const QPointer<QWidget>& window : app.HiddenWindows)
      if (window) window->show();
    app.HiddenWindows.clear();
    return;
  }
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible() && IsApplicationWindow(window)) {
      app.HiddenWindows.emplace_back(window);
      window->hide();
    }
}

bool ApplicationWindowVisible() {
  return AppWindow().Visible;
}

void BringApplicationToFront() {
  if (!QApplication::instance()) return;
  QWidget* front = AppWindow().MainForm;
  if (!front || !front->isVisible()) {
    front = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible() && IsApplicationWindow(window)) {
        front = window;
        break;
      }
  }
  if (!front) return;
  front->raise();
  front->activateWindow();
}

void SetApplicationMainForm(QWidget* form) {
  TApplicationWindow& app = AppWindow();
  app.MainForm = form;
  app.MainFormCreating = form != nullptr;
  app.MainFormVisibleWhenCreated.reset();
}

void ApplicationMainFormCreated() {
  TApplicationWindow& app = AppWindow();
  app.MainFormCreating = false;
  if (app.MainForm && app.MainFormVisibleWhenCreated) app.MainForm->setVisible(*app.MainFormVisibleWhenCreated);
  app.MainFormVisibleWhenCreated.reset();
}

void ShowApplicationMainForm(bool show) {
  TApplicationWindow& app = AppWindow();
  if (!app.MainForm) return;
  if (app.MainFormCreating)
    app.MainFormVisibleWhenCreated = show;
  else
    app.MainForm->setVisible(show);
}

QWidget* ApplicationMainForm() {
  return AppWindow().MainForm;
}

void SetApplicationShowMainForm(bool show) {
  AppWindow().ShowMainForm = show;
}

bool ApplicationShowMainForm() {
  return AppWindow().ShowMainForm;
}
