// The line API against a fake ModemManager on a private bus.
#include "Tapi.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <optional>
#include <vector>

#include "FakeModemBus.h"

namespace {

using testing_support::FakeModemBus;

// One callback as Record keeps it; defaulted equality compares all four fields, so HasEvent
// matches only an exact device, message and parameter pair.
struct Event {
  DWORD Device;
  DWORD Message;
  DWORD Param1;
  DWORD Param2;
  bool operator==(const Event&) const = default;
};
// Shared by every test: Record appends to it, and SetUp (or a loop that opens a fresh bus) clears
// it, so a test sees only events delivered since then.
std::vector<Event> Events;

// Callback handed to lineInitialize; the unnamed third and sixth arguments are dropped, so events
// are told apart only by device, message and the two kept parameters.
void Record(DWORD device, DWORD message, DWORD, DWORD param1, DWORD param2, DWORD) {
  Events.push_back({device, message, param1, param2});
}

// Linear search for an exact match; neither the order nor the number of matching events is
// checked.
bool HasEvent(const Event& event) {
  return std::find(Events.begin(), Events.end(), event) != Events.end();
}

// Spaces, parentheses, dashes, dots and slashes are dropped, while star and hash are kept. A plus
// is accepted only as the first character and only with digits after it. Letters, semicolons,
// commas, line breaks and input made only of separators are refused. For example, "+385 (1)
// 555-12.34/5" becomes "+385155512345".
TEST(Tapi, DialableNumberDropsSeparatorsAndRefusesTheRest) {
  const struct {
    const char* typed;
    const char* dialled;  // nullptr: refused
  } cases[] = {
      {"555 1234", "5551234"},
      {"+385 (1) 555-12.34/5",
       "+38515551234"
       "5"},
      {"*31#0800", "*31#0800"},
      {"ATD5551234;", nullptr},
      {"555\r\nATH", nullptr},
      {"12+34", nullptr},
      {"++1", nullptr},
      {"1,2", nullptr},
      {"ext. 12", nullptr},
      {" - ", nullptr},
      {"+", nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<AnsiString> number = DialableNumber(c.typed);
    EXPECT_EQ(number, c.dialled ? std::optional<AnsiString>(c.dialled) : std::nullopt) << c.typed;
  }
}

// TearDown shuts the application down only while App is nonzero, so a test that shuts down itself
// must reset App to 0 first.
class TapiLine : public testing::Test {
 protected:
  void SetUp() override { Events.clear(); }
  void TearDown() override {
    if (App != 0) lineShutdown(App);
  }
  // Opens the line through LINEMAPPER only when at least one device was reported, so Line stays 0
  // on a bus without devices. The count is returned for the test to check.
  DWORD Open() {
    DWORD devices = 0;
    EXPECT_EQ(lineInitialize(&App, nullptr, Record, nullptr, &devices), 0);
    if (devices > 0) {
      EXPECT_EQ(lineOpen(App, LINEMAPPER, &Line, 0x00020000, 0, 0, 1, 0, nullptr), 0);
    }
    return devices;
  }
  HLINEAPP App = 0;
  HLINE Line = 0;
};

TEST_F(TapiLine, OnlyVoiceModemsAreDevicesAndNothingStartsModemManager) {
  {
    // This bus could start ModemManager on demand; the marker file would exist had Open triggered
    // that.
    FakeModemBus bus(true);
    ASSERT_TRUE(bus.Running());
    EXPECT_EQ(Open(), 0u);  // ModemManager could be started on this bus, but is not
    EXPECT_FALSE(QFile::exists(bus.ActivationMarker()));
    // Shut down inside the block so this bus's connection is gone before the next bus is built,
    // and App is reset so TearDown does not repeat the call.
    lineShutdown(App);
    App = 0;
  }
  FakeModemBus bus;
  ASSERT_TRUE(bus.StartModemManager(
      {QStringLiteral("--plain"), QStringLiteral("2"), QStringLiteral("--voice"), QStringLiteral("1")}));
  // Modems are asked for with both options, yet one device is reported, and the dial below reaches
  // Modem/2 with its separators dropped.
  EXPECT_EQ(Open(), 1u);
  HCALL call = 0;
  ASSERT_GT(lineMakeCall(Line, &call, "555 1234", 0, nullptr), 0);
  EXPECT_TRUE(bus.WaitForLog(QStringLiteral("CreateCall /org/freedesktop/ModemManager1/Modem/2 5551234")));
}

// A positive request id comes back at once. Its LINE_REPLY and the call states arrive only while
// qWaitFor spins the event loop. A freed call handle stays invalid even after a new call is made.
TEST_F(TapiLine, CallbacksComeThroughTheEventLoopAndHandlesAreNeverReused) {
  FakeModemBus bus;
  ASSERT_TRUE(bus.StartModemManager());
  ASSERT_EQ(Open(), 1u);
  HCALL first = 0;
  const LONG request = lineMakeCall(Line, &first, "5551", 0, nullptr);
  ASSERT_GT(request, 0);
  // Checked before any event-loop turn, so a callback made from inside lineMakeCall would already
  // show here.
  EXPECT_TRUE(Events.empty());  // nothing arrives inside the call
  ASSERT_TRUE(QTest::qWaitFor([&] { return HasEvent({first, LINE_CALLSTATE, LINECALLSTATE_CONNECTED, 0}); }));
  EXPECT_TRUE(HasEvent({0, LINE_REPLY, static_cast<DWORD>(request), 0}));
  const LONG drop = lineDrop(first, nullptr, 0);
  EXPECT_GT(drop, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return HasEvent({first, LINE_CALLSTATE, LINECALLSTATE_IDLE, 0}); }));
  EXPECT_TRUE(HasEvent({first, LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NORMAL}));
  // The call is freed before the drop's reply has come, which the next check relies on.
  EXPECT_EQ(lineDeallocateCall(first), 0);
  // The drop's reply arrives whether or not the call is gone by then.
  EXPECT_TRUE(QTest::qWaitFor([&] { return HasEvent({0, LINE_REPLY, static_cast<DWORD>(drop), 0}); }));
  EXPECT_TRUE(bus.WaitForLog(QStringLiteral("DeleteCall /org/freedesktop/ModemManager1/Call/1")));

  HCALL second = 0;
  ASSERT_GT(lineMakeCall(Line, &second, "5552", 0, nullptr), 0);
  EXPECT_NE(second, first);
  ASSERT_TRUE(QTest::qWaitFor([&] { return HasEvent({second, LINE_CALLSTATE, LINECALLSTATE_CONNECTED, 0}); }));
  // A late hang-up of the first call reaches neither it nor the second.
  EXPECT_EQ(lineDrop(first, nullptr, 0), LINEERR_INVALCALLHANDLE);
  EXPECT_EQ(lineDeallocateCall(first), LINEERR_INVALCALLHANDLE);
  // Only absence is checked, so a short fixed wait is enough.
  QTest::qWait(100);
  EXPECT_FALSE(bus.Log().contains(QStringLiteral("Hangup /org/freedesktop/ModemManager1/Call/2")));
  EXPECT_FALSE(HasEvent({second, LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NORMAL}));

  // Closing the line ends the call on the modem too.
  EXPECT_EQ(lineShutdown(App), 0);
  App = 0;
  EXPECT_TRUE(bus.WaitForLog(QStringLiteral("Hangup /org/freedesktop/ModemManager1/Call/2")));
  EXPECT_TRUE(bus.WaitForLog(QStringLiteral("DeleteCall /org/freedesktop/ModemManager1/Call/2")));
}

TEST_F(TapiLine, RefusedNumbersNeverReachTheModem) {
  FakeModemBus bus;
  ASSERT_TRUE(bus.StartModemManager());
  ASSERT_EQ(Open(), 1u);
  HCALL call = 0;
  EXPECT_EQ(lineMakeCall(Line, &call, "555;ATH", 0, nullptr), LINEERR_INVALADDRESS);
  EXPECT_EQ(lineMakeCall(Line, &call, "", 0, nullptr), LINEERR_INVALADDRESS);
  EXPECT_EQ(call, 0u);
  QTest::qWait(100);
  EXPECT_EQ(bus.Log().filter(QStringLiteral("CreateCall")), QStringList());
}

// A new bus each round lets every script expect its call at Call/1. A failure is reported
// synchronously as OPERATIONFAILED, leaves the handle 0 and sends no event.
TEST_F(TapiLine, ACallThatFailsToStartOrEndsBeforeItWasActiveIsNotPlacedAndGoesFromTheModem) {
  for (const char* script : {"fail-start", "busy", "error"}) {
    Events.clear();
    FakeModemBus bus;
    ASSERT_TRUE(bus.StartModemManager({QStringLiteral("--script"), QString::fromLatin1(script)}));
    ASSERT_EQ(Open(), 1u);
    HCALL call = 0;
    EXPECT_EQ(lineMakeCall(Line, &call, "5551", 0, nullptr), LINEERR_OPERATIONFAILED) << script;
    EXPECT_EQ(call, 0u) << script;
    EXPECT_TRUE(bus.WaitForLog(QStringLiteral("DeleteCall /org/freedesktop/ModemManager1/Call/1"))) << script;
    QTest::qWait(100);  // nothing must follow, so the wait is short and fixed
    EXPECT_TRUE(Events.empty()) << script;
    lineShutdown(App);
    App = 0;
  }
}

TEST_F(TapiLine, WithoutBusOrModemManagerThereAreNoDevices) {
  {
    testing_support::NoSystemBus none;
    EXPECT_EQ(Open(), 0u);
    lineShutdown(App);
  }
  FakeModemBus bus;  // no ModemManager on it
  EXPECT_EQ(Open(), 0u);
  // With no device, LINEMAPPER has nothing to map to, and device 0 does not exist for the dialog.
  EXPECT_EQ(lineOpen(App, LINEMAPPER, &Line, 0x00020000, 0, 0, 1, 0, nullptr), LINEERR_NODEVICE);
  EXPECT_EQ(lineConfigDialog(0, nullptr, "comm/datamodem"), LINEERR_BADDEVICEID);
}

TEST_F(TapiLine, ABusThatNeverAnswersCountsAsNoneWithinASecondAndHoldsNothingAfter) {
  // Only one of the three optionals is filled per round, and it is destroyed at the round's end.
  // Open must give up within 1.5 s, and lineShutdown must return within 200 ms.
  for (const char* bus : {"listener that never writes", "stopped daemon", "missing socket"}) {
    std::optional<testing_support::SilentBus> silent;
    std::optional<FakeModemBus> stopped;
    std::optional<testing_support::NoSystemBus> none;
    if (bus == std::string_view("listener that never writes")) silent.emplace();
    if (bus == std::string_view("stopped daemon")) {
      stopped.emplace();
      ASSERT_TRUE(stopped->StartModemManager());
      stopped->StopDaemon();
    }
    if (bus == std::string_view("missing socket")) none.emplace();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(Open(), 0u) << bus;
    EXPECT_LT(clock.elapsed(), 1500) << bus;
    clock.restart();
    EXPECT_EQ(lineShutdown(App), 0);
    App = 0;
    EXPECT_LT(clock.elapsed(), 200) << bus;
  }
  // D-Bus is not left waiting on any of them: a bus that answers works as before.
  FakeModemBus bus;
  ASSERT_TRUE(bus.StartModemManager());
  QElapsedTimer clock;
  clock.start();
  // A working bus afterwards still answers within 500 ms, so none of the broken ones left a
  // pending wait behind.
  EXPECT_EQ(Open(), 1u);
  EXPECT_LT(clock.elapsed(), 500);
}

TEST_F(TapiLine, ACallTheModemRefusesOrNeverAnswersIsNotPlaced) {
  {
    FakeModemBus bus;
    // The script makes the modem refuse the call: CreateCall is logged, yet the call fails with no
    // handle and no event.
    ASSERT_TRUE(bus.StartModemManager({QStringLiteral("--script"), QStringLiteral("refuse-call")}));
    ASSERT_EQ(Open(), 1u);
    HCALL call = 0;
    EXPECT_EQ(lineMakeCall(Line, &call, "555 1234", 0, nullptr), LINEERR_OPERATIONFAILED);
    EXPECT_EQ(call, 0u);
    EXPECT_TRUE(bus.Log().contains(QStringLiteral("CreateCall /org/freedesktop/ModemManager1/Modem/0 5551234")));
    QTest::qWait(100);
    EXPECT_TRUE(Events.empty());
    lineShutdown(App);
    App = 0;
  }
  FakeModemBus bus;
  ASSERT_TRUE(bus.StartModemManager());
  ASSERT_EQ(Open(), 1u);
  // A stopped daemon never answers, so lineMakeCall must time out on its own within 3 s.
  bus.StopDaemon();
  HCALL call = 0;
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(lineMakeCall(Line, &call, "555 1234", 0, nullptr), LINEERR_OPERATIONFAILED);
  EXPECT_LT(clock.elapsed(), 3000);
  EXPECT_EQ(call, 0u);
  // The request reaches the modem late: the call it makes then is removed again, never started.
  bus.ContinueDaemon();
  EXPECT_TRUE(bus.WaitForLog(QStringLiteral("DeleteCall /org/freedesktop/ModemManager1/Call/1")));
  EXPECT_FALSE(bus.Log().contains(QStringLiteral("Start /org/freedesktop/ModemManager1/Call/1")));
}

}  // namespace
