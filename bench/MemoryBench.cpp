// The program's memory over a session on a book of generated cards (1,000,000 unless given):
// vab_bench_memory [CARDS]. The main window starts on the book; then every window is opened once
// (and the list view sorted by each column, the letter list filtered) and every command that
// reads the whole book runs once. After each step (and, indented, after the list view's opening
// and each of its sorts) it prints the resident memory and the step's peak (VmRSS, and VmHWM, reset
// as the step begins), and the program's private memory and the step's peak, each beside the size
// of the book file. Private memory is the resident memory less the file pages mapped (the
// book and a restored backup are mapped, and their pages are the system's file cache, which a program that reads a file
// also fills); the kernel keeps no peak of it, so a thread samples it every millisecond.

#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "BenchFolders.h"
#include "BookGenerator.h"
#include "BookTools.h"
#include "CardExport.h"
#include "Dialogs.h"
#include "Form_Grid.h"
#include "Form_Navigate.h"
#include "Form_Options.h"
#include "Sound.h"
#include "Unit_Extensions.h"
#include "Unit_Main.h"
#include "VXCtrls.h"
#include "ui_Unit_Main.h"

namespace {

namespace fs = std::filesystem;

// A value of /proc/self/status in MiB.
double StatusMiB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024.0;
  return 0;
}

double BookMiB = 0;
double WorstRatio = 0;
double WorstPrivateRatio = 0;

// Resident and private memory (resident less the file pages mapped) in MiB, from /proc/self/statm.
std::pair<double, double> ResidentAndPrivateMiB() {
  std::ifstream statm("/proc/self/statm");
  double size = 0, resident = 0, shared = 0;
  statm >> size >> resident >> shared;
  const double pageMiB = static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
  return {resident * pageMiB, (resident - shared) * pageMiB};
}

// The largest private memory seen, sampled every millisecond while it runs.
class TPrivatePeak {
 public:
  TPrivatePeak()
      : FSampler([this] {
          while (!FStop.load()) {
            const double now = ResidentAndPrivateMiB().second;
            if (now > FPeak.load()) FPeak.store(now);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }) {}
  ~TPrivatePeak() {
    FStop.store(true);
    FSampler.join();
  }
  [[nodiscard]] double Peak() const { return FPeak.load(); }
  void Reset() { FPeak.store(ResidentAndPrivateMiB().second); }

 private:
  std::atomic<bool> FStop{false};
  std::atomic<double> FPeak{0};
  std::thread FSampler;
};

TPrivatePeak* PrivatePeak = nullptr;

// Starts the peaks of a step afresh: the kernel's (VmHWM) and the sampled one.
void BeginStep() {
  std::ofstream("/proc/self/clear_refs") << "5";
  PrivatePeak->Reset();
}

// The peaks of the parts of a step printed so far, which count in the step's own.
double PartsPeak = 0;
double PartsPrivatePeak = 0;

void Print(const char* step, double peak, double ownPeak) {
  const double rss = StatusMiB("VmRSS");
  const double own = ResidentAndPrivateMiB().second;
  peak = std::max(peak, StatusMiB("VmHWM"));
  ownPeak = std::max({ownPeak, own, PrivatePeak->Peak()});
  WorstRatio = std::max(WorstRatio, peak / BookMiB);
  WorstPrivateRatio = std::max(WorstPrivateRatio, ownPeak / BookMiB);
  std::printf(
      "%-44s resident %6.1f MiB (%4.2fx) peak %6.1f MiB (%4.2fx)   private %6.1f MiB (%4.2fx) peak %6.1f MiB "
      "(%4.2fx)\n",
      step, rss, rss / BookMiB, peak, peak / BookMiB, own, own / BookMiB, ownPeak, ownPeak / BookMiB);
  std::fflush(stdout);
}

// A part of a step: its own peak, which the step's line counts too.
void ReportPart(const char* part) {
  PartsPeak = std::max(PartsPeak, StatusMiB("VmHWM"));
  PartsPrivatePeak = std::max({PartsPrivatePeak, ResidentAndPrivateMiB().second, PrivatePeak->Peak()});
  Print((std::string("  ") + part).c_str(), 0, 0);
  BeginStep();
}

void Report(const char* step) {
  Print(step, PartsPeak, PartsPrivatePeak);
  PartsPeak = PartsPrivatePeak = 0;
  BeginStep();
}

// Runs open, which shows a modal window, and once that window is up runs inside(window) and
// closes it.
void WithModal(const std::function<void()>& open, const std::function<void(QWidget*)>& inside = {}) {
  std::function<void()> poll;
  poll = [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) {
      QTimer::singleShot(5, poll);
      return;
    }
    QCoreApplication::processEvents();
    if (inside) inside(modal);
    modal->close();
  };
  QTimer::singleShot(0, poll);
  open();
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
  TProgramFolder folder("vab-memory");
  folder.CopyFromSource({"skins", "images"});
  const fs::path book = folder.Path / "AddressBook.abk";
  // The book is made by a child process, so that the generator's memory is not counted.
  const pid_t maker = ::fork();
  if (maker == 0) {
    WriteBookFile(GenerateCards(count), book.string());
    std::_Exit(0);
  }
  int made = -1;
  if (maker < 0 || ::waitpid(maker, &made, 0) != maker || made != 0) {
    std::fprintf(stderr, "the book could not be made\n");
    return 1;
  }
  qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
  QApplication app(argc, argv);
  SetSoundDevice("null");
  BookMiB = static_cast<double>(fs::file_size(book)) / (1024.0 * 1024.0);
  std::printf("book of %d cards: %.1f MiB\n", count, BookMiB);
  TPrivatePeak privatePeak;
  PrivatePeak = &privatePeak;
  Report("before the start");

  auto main = std::make_unique<TForm_Main>();
  main->show();
  main->activateWindow();
  while (main->Controls().Label_CardNo->text() == QStringLiteral("Card 0 of 0"))
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  Report("started, first card shown");

  for (int i = 0; i < 3; ++i) main->Controls().Button_Next->Click();
  main->AddCard(nullptr, 1, "Stored", "Card", "", "", "", "", "", "", "", "", "", "", "", "");
  Report("cards stepped through and one stored");

  WithModal([&] { main->Controls().VxSpeedButton3->Click(); },
            [](QWidget* window) {
              auto* grid = dynamic_cast<TFormGrid*>(window);
              if (!grid) return;
              ReportPart("opened");
              for (int column = TCardListModel::kColumnCount - 1; column >= 0; --column) {
                grid->LVColumnClick(nullptr, column);
                const QString caption = grid->Model().headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
                ReportPart(("sorted by " + caption.toStdString()).c_str());
              }
            });
  Report("list view opened, sorted by every column");

  WithModal([&] { main->Button_ListClick(nullptr); },
            [](QWidget* window) {
              auto* list = dynamic_cast<TFormNavigate*>(window);
              if (list) list->SBAClick(list->findChild<QObject*>(QStringLiteral("SBS")));
            });
  Report("letter list opened, filtered by S");

  WithModal([&] { main->Button_SearchClick(nullptr); });
  Report("search window opened");
  WithModal([&] { main->Button_AboutClick(nullptr); });
  Report("about window opened");
  WithModal([&] { main->Button_ToolsClick(nullptr); });
  Report("options window opened");
  WithModal([&] { main->BrowseImagesClick(nullptr); });
  Report("picture browser opened");

  const TTemporaryFolder out("vab-memory-out");
  WriteBackupFile(main->Cards, (out.Path / "backup.abk").string(), main->BookFile, main->BackupFile);
  Report("backup written");
  const std::uint64_t bookBeforeTheRestore = main->Cards.Revision();
  SetOpenDialogHandler([&](const OpenDialogRequest&) { return AnsiString((out.Path / "backup.abk").string()); });
  WithModal([&] { main->Button_ToolsClick(nullptr); },
            [](QWidget* window) {
              if (auto* options = dynamic_cast<TFormOptions*>(window)) options->RestoreAddressBook1Click(nullptr);
            });
  SetOpenDialogHandler({});
  if (main->Cards.Revision() == bookBeforeTheRestore) std::printf("the restore did not go ahead\n");
  Report("book restored from the backup");
  SortCards(main->Cards);
  Report("book sorted alphabetically");
  ExportChoice choice;
  choice.Chosen.fill(true);
  WriteExportFile(main->Cards, choice, (out.Path / "export.txt").string());
  Report("every field exported");
  if (!WriteWebPage(main->Cards, (out.Path / "page.html").string())) std::printf("the web page failed\n");
  Report("web page written");

  WithModal([&] { main->Controls().VxSpeedButton3->Click(); });
  Report("list view opened again after the changes");
  WithModal([&] { main->Button_ListClick(nullptr); });
  Report("letter list opened again after the changes");

  std::printf("largest peak: %.2fx the book resident, %.2fx private (target 2)\n", WorstRatio, WorstPrivateRatio);
  main.reset();
  return 0;
}
