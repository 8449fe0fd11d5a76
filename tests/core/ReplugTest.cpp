// Hot-plug messages read into adapter events, and the rule that knows a lost adapter again.
#include <gtest/gtest.h>

#include <string>

#include "core/Replug.h"

namespace {

using core::AdapterEvent;
using core::ReplugTracker;
using core::TransferOutcome;

// Joins the fields as a hot-plug message carries them: each ends in a NUL, the last one too.
// {"ACTION=add", "MINOR=0"} becomes 11 + 8 = 19 bytes. The NUL is added as a char, because
// appending it as the literal "\0" would add nothing.
std::string Message(std::initializer_list<std::string> fields) {
  std::string m;
  for (const std::string& f : fields) m += f + '\0';
  return m;
}

// Passes the length along with the pointer, because the message holds NULs and a plain C string
// would end after its first field. The result is empty when the message is no plug or unplug of a
// serial adapter.
std::optional<AdapterEvent> Read(const std::string& message) {
  return core::SerialAdapterEvent(core::ParseUevent(message.data(), message.size()));
}

TEST(Uevent, SerialLinesAreReadAndEverythingElseIsLeftOut) {
  const std::string usb = "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0";
  // Rows with serial == false stop after that flag, so their device and id are null pointers. They
  // may only be compared once an event is known to exist.
  struct Case {
    const char* what;
    std::string message;
    bool serial;
    bool added;
    const char* device;
    const char* id;
    std::vector<std::string> links;
  };
  // The two accepted rows differ in form. The kernel's message starts with a header line and gives
  // the bare name ttyUSB0, which must come out as /dev/ttyUSB0; udev's name has its folder already
  // and must not get a second one. DEVLINKS is one field that is split at the blank into two
  // links. The tty7 row shows that SUBSYSTEM=tty alone does not make a serial adapter.
  const Case cases[] = {
      {"the kernel's add", Message({"add@" + usb, "ACTION=add", "DEVPATH=" + usb, "SUBSYSTEM=tty", "MAJOR=188",
                                    "MINOR=0", "DEVNAME=ttyUSB0", "SEQNUM=4121"}),
       true, true, "/dev/ttyUSB0", "", {}},
      {"udev's remove with the serial number and stable names",
       Message({"ACTION=remove", "SUBSYSTEM=tty", "DEVNAME=/dev/ttyACM1", "ID_SERIAL=Prolific_PL2303_0A12",
                "DEVLINKS=/dev/serial/by-id/usb-Prolific_PL2303_0A12-if00 /dev/serial/by-path/pci-0:14.0-usb-0:2:1.0"}),
       true, false, "/dev/ttyACM1", "Prolific_PL2303_0A12",
       {"/dev/serial/by-id/usb-Prolific_PL2303_0A12-if00", "/dev/serial/by-path/pci-0:14.0-usb-0:2:1.0"}},
      {"a change is no plug", Message({"change@" + usb, "ACTION=change", "SUBSYSTEM=tty", "DEVNAME=ttyUSB0"}), false},
      {"another subsystem", Message({"add@/devices/x", "ACTION=add", "SUBSYSTEM=usb", "DEVNAME=bus/usb/001/007"}), false},
      {"a virtual console", Message({"add@/devices/virtual/tty/tty7", "ACTION=add", "SUBSYSTEM=tty", "DEVNAME=tty7"}), false},
      {"no device node", Message({"add@/devices/virtual/tty/x", "ACTION=add", "SUBSYSTEM=tty"}), false},
      {"no pairs at all", std::string("garbage without fields"), false},
      {"an empty message", std::string(), false},
  };
  for (const Case& c : cases) {
    const auto event = Read(c.message);
    // Has to be an ASSERT: a wrongly read message would otherwise go on to comparisons with the
    // null pointers of its row.
    ASSERT_EQ(event.has_value(), c.serial) << c.what;
    if (!event) continue;
    EXPECT_EQ(event->added, c.added) << c.what;
    EXPECT_EQ(event->device, c.device) << c.what;
    EXPECT_EQ(event->serial, c.id) << c.what;
    EXPECT_EQ(event->links, c.links) << c.what;
  }
}

// The defaults give an event as the kernel alone reports it, with neither serial number nor links;
// rows that play udev's part pass them.
AdapterEvent Adapter(bool added, std::string device, std::string serial = "", std::vector<std::string> links = {}) {
  return {added, std::move(device), std::move(serial), std::move(links)};
}

TEST(ReplugTracker, TheLostAdapterIsKnownAgainAndNothingElseIs) {
  const std::string byId = "/dev/serial/by-id/usb-FTDI_FT232R_A9X-if00";
  struct Case {
    const char* what;
    std::string port;             // the port of the download
    bool lost;                    // the link lost that port while in use
    // Empty means that no remove arrived, so the tracker has only the lost port's name to go by.
    std::optional<AdapterEvent> removed;
    AdapterEvent added;
    std::string connect;          // the name to connect to, "" for none
  };
  // A known serial number decides in both directions: FTDI_A9X is found again under ttyUSB1, while
  // PL2303_77 is turned away even on the old name ttyUSB0. Only without a serial number does the
  // same device name suffice. A port opened by its by-id link is answered with that link, not with
  // the new ttyUSB3.
  const Case cases[] = {
      {"same serial number, new device name", "/dev/ttyUSB0", true,
       Adapter(false, "/dev/ttyUSB0", "FTDI_A9X", {byId}), Adapter(true, "/dev/ttyUSB1", "FTDI_A9X", {byId}),
       "/dev/ttyUSB1"},
      {"named by its stable link: the link is kept", byId, true, Adapter(false, "/dev/ttyUSB0", "FTDI_A9X", {byId}),
       Adapter(true, "/dev/ttyUSB3", "FTDI_A9X", {byId}), byId},
      {"only the kernel's word: the same device name", "/dev/ttyUSB0", true, Adapter(false, "/dev/ttyUSB0"),
       Adapter(true, "/dev/ttyUSB0"), "/dev/ttyUSB0"},
      {"no remove seen: the same device name", "/dev/ttyACM0", true, std::nullopt, Adapter(true, "/dev/ttyACM0"),
       "/dev/ttyACM0"},
      {"another adapter on the freed name", "/dev/ttyUSB0", true, Adapter(false, "/dev/ttyUSB0", "FTDI_A9X"),
       Adapter(true, "/dev/ttyUSB1", "PL2303_77"), ""},
      {"a serial number beats a reused name", "/dev/ttyUSB0", true, Adapter(false, "/dev/ttyUSB0", "FTDI_A9X"),
       Adapter(true, "/dev/ttyUSB0", "PL2303_77"), ""},
      {"not lost (disconnected first, or still on-line)", "/dev/ttyUSB0", false,
       Adapter(false, "/dev/ttyUSB0", "FTDI_A9X"), Adapter(true, "/dev/ttyUSB0", "FTDI_A9X"), ""},
      {"nothing was ever on-line", "", true, std::nullopt, Adapter(true, "/dev/ttyUSB0"), ""},
  };
  // Every row gets a fresh tracker and the same order of events: download done, port lost, adapter
  // removed, adapter added. Steps that a row does without are skipped.
  for (const Case& c : cases) {
    ReplugTracker tracker;
    if (!c.port.empty()) tracker.OnTransferResult({TransferOutcome::DownloadDone, c.port});
    if (c.lost) tracker.OnTransferResult({TransferOutcome::PortLost, c.port, "", "read error"});
    if (c.removed) tracker.OnRemoved(*c.removed);
    EXPECT_EQ(tracker.OnAdded(c.added), c.connect) << c.what;
    // The same add again must give no name: a loss is answered by one reconnection, and a repeated
    // event must not start a second.
    if (!c.connect.empty()) EXPECT_EQ(tracker.OnAdded(c.added), "") << c.what << ": connected twice";
  }
}

// Takes one tracker through two losses, to check what it carries over from one event to the next,
// which the table's fresh trackers cannot show.
TEST(ReplugTracker, ARemoveBeforeThePortsOwnFailureCountsAndANewDownloadStartsAfresh) {
  ReplugTracker tracker;
  tracker.OnTransferResult({TransferOutcome::DownloadDone, "/dev/ttyUSB0"});
  tracker.OnRemoved(Adapter(false, "/dev/ttyUSB0", "FTDI_A9X"));  // udev was quicker than the port
  tracker.OnTransferResult({TransferOutcome::PortLost, "/dev/ttyUSB0"});
  // Turning the wrong adapter away must not end the wait, or the right one in the next line would
  // no longer be recognised.
  EXPECT_EQ(tracker.OnAdded(Adapter(true, "/dev/ttyUSB0", "PL2303_77")), "") << "the serial number differs";
  EXPECT_EQ(tracker.OnAdded(Adapter(true, "/dev/ttyUSB1", "FTDI_A9X")), "/dev/ttyUSB1");

  // On-line on another port since: the old adapter is nothing to come back to.
  tracker.OnTransferResult({TransferOutcome::PortLost, "/dev/ttyUSB1"});
  // Without this download the add below would match, since ttyUSB1 was just lost and comes back
  // under the same name. A finished download on ttyS0 replaces the port being waited for.
  tracker.OnTransferResult({TransferOutcome::DownloadDone, "/dev/ttyS0"});
  EXPECT_EQ(tracker.OnAdded(Adapter(true, "/dev/ttyUSB1", "FTDI_A9X")), "");
  EXPECT_FALSE(tracker.Armed());
}

}  // namespace
