/*
 * Exercises the Linux platform layer against real files, processes and environment variables: byte
 * swapping, counting running programs by name, autostart and desktop entries, printing through an
 * office suite found on PATH, choosing a disk and reading its serial, and reading memory figures.
 * Tests that touch user settings first point HOME, XDG_CONFIG_HOME or PATH at a temporary
 * directory, and restore or unset them at the end. Because of this they must not run alongside
 * other code that reads those variables. writeText creates any missing parent folders, so one call
 * can lay out a fake sysfs file or a script.
 */
#include "client/platform/desktop.h"
#include "client/platform/diskserial.h"
#include "client/platform/memorystatus.h"
#include "client/platform/processes.h"
#include "common/gbk.h"
#include "tests/support/waiting.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <optional>

#include <gtest/gtest.h>

using namespace platform;

namespace {

const Launcher kLauncher {"/home/u/pemra/pemra", "/home/u/pemra/", "/home/u/pemra/pemra.png"};

void writeText(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed open records a fatal failure but only returns from writeText; the calling test
    // carries on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(Platform, SwapBytesLeavesAnOddLastByte)
{
    std::string even = "badc";
    // Pairs are swapped in place: "ba" becomes "ab" and "dc" becomes "cd".
    SwapBytes(even.data(), 4);
    EXPECT_EQ(even, "abcd");
    std::string odd = "bac";
    // With three bytes only the first pair is swapped and the trailing 'c' stays where it is.
    SwapBytes(odd.data(), 3);
    EXPECT_EQ(odd, "abc");
}

TEST(Platform, CountRunningMatchesTheProgramNameInAnyCase)
{
    QTemporaryDir dir;
    // Each probe is its own copy of sleep, so each process gets its own program name.
    const QString same = dir.filePath("PEMRA-COUNT-PROBE");
    const QString other = dir.filePath("pemra-count-probe2");
    ASSERT_TRUE(QFile::copy("/bin/sleep", same));
    ASSERT_TRUE(QFile::copy("/bin/sleep", other));
    // Any matching processes already running are counted first, so the check below only looks at
    // the change.
    const int before = CountRunning("pemra-count-probe");
    QProcess a, b;
    a.start(same, {"30"});
    b.start(other, {"30"});
    ASSERT_TRUE(a.waitForStarted() && b.waitForStarted());
    // Only the upper-case copy matches, because the match ignores case; the name with the extra
    // "2" is not a match, so the count grows by exactly one.
    EXPECT_EQ(CountRunning("pemra-count-probe"), before + 1);
    a.kill();
    b.kill();
    a.waitForFinished();
    b.waitForFinished();
}

TEST(Platform, AutoRunEntryIsWrittenOnceAndRemoved)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    const std::string &name = autoRunName();
    // The entry file name in the autostart folder under XDG_CONFIG_HOME that SetAutoRun is
    // expected to use.
    const QString entry = home.filePath("config/autostart/") + QString::fromUtf8("佩姆(Pemra).desktop");

    EXPECT_FALSE(IsAutoRun(name));
    SetAutoRun(true, kLauncher);
    ASSERT_TRUE(IsAutoRun(name));
    // The entry is overwritten with foreign content to show that a second SetAutoRun(true) finds
    // the file and does not rewrite it.
    writeText(entry, "[Desktop Entry]\nExec=elsewhere\n");
    SetAutoRun(true, kLauncher);
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "[Desktop Entry]\nExec=elsewhere\n") << "an existing entry is left as it is";
    file.close();

    SetAutoRun(false, kLauncher);
    EXPECT_FALSE(IsAutoRun(name));
    // Turning autostart off when it is already off is accepted, and the entry stays gone.
    SetAutoRun(false, kLauncher);
    EXPECT_FALSE(QFile::exists(entry));
    qunsetenv("XDG_CONFIG_HOME");
}

TEST(Platform, DesktopLinkIsCreatedOnceAndNeverReplaced)
{
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    // The old HOME is saved because CreateDesktopLink places the link in the Desktop folder under
    // HOME.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    const QString link = home.filePath("Desktop/") + QString::fromUtf8("佩姆(Pemra).desktop");

    CreateDesktopLink(kLauncher);
    QFile file(link);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    // The program path is written in quotes after Exec=.
    EXPECT_TRUE(text.contains("Exec=\"" + kLauncher.program + "\"")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("Comment=佩姆(Pemra)-海量试题下载软件")));
    EXPECT_TRUE(text.contains("Icon=" + kLauncher.icon)) << "the picture it is given";

    // A link the user has changed is kept: a second call finds the file and leaves "mine"
    // untouched.
    writeText(link, "mine");
    CreateDesktopLink(kLauncher);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "mine");
    qputenv("HOME", oldHome);
    qunsetenv("XDG_CONFIG_HOME");
}

TEST(Platform, PrintingRunsTheOfficeSuiteAndReportsItsFailure)
{
    QTemporaryDir bin;
    const QString argsFile = bin.filePath("args");
    const QByteArray oldPath = qgetenv("PATH");
    // Returns true when the callback reported failure, after waiting until the callback has run.
    auto print = [](const std::string &path) {
        std::optional<bool> printed;
        printWithOfficeSuite(path, [&](bool ok) { printed = ok; });
        WaitUntil([&] { return printed.has_value(); });
        return !printed.value();
    };

    // PATH holds only the empty temporary folder, so no soffice can be found and printing must
    // fail.
    qputenv("PATH", bin.path().toUtf8());
    EXPECT_TRUE(print("a.doc")) << "no office suite installed";

    // The fake soffice writes each argument it receives on its own line into argsFile and reports
    // success.
    writeText(bin.filePath("soffice"), "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + argsFile.toUtf8() + "\"\nexit 0\n");
    // Without owner-execute permission the script cannot be run from PATH.
    QFile::setPermissions(bin.filePath("soffice"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(print(gbk::literal("/tmp/试题 1.doc")));
    QFile args(argsFile);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(args.readAll()), QString::fromUtf8("--headless\n-p\n/tmp/试题 1.doc\n"));

    // A suite that exits with status 1 must be reported as a failure.
    writeText(bin.filePath("soffice"), "#!/bin/sh\nexit 1\n");
    EXPECT_TRUE(print("a.doc")) << "printing refused";
    qputenv("PATH", oldPath);
}

TEST(DiskSerial, FirstDiskIsThePhysicalOneFirstByName)
{
    QTemporaryDir sys;
    // loop0 and zram0 have no device folder, so they must not count as physical disks.
    for (const char *d : {"loop0", "zram0"})
        QDir().mkpath(sys.filePath(d));
    for (const char *d : {"sda", "sr0", "vda"}) {
        QDir().mkpath(sys.filePath(QString(d) + "/device"));
        // sr0 is marked removable, which leaves sda and vda; sda comes first by name.
        writeText(sys.filePath(QString(d) + "/removable"), d == std::string("sr0") ? "1\n" : "0\n");
    }
    EXPECT_EQ(disk::firstDiskName(sys.path()), "sda");
    // A folder that does not exist yields an empty name.
    EXPECT_EQ(disk::firstDiskName(sys.filePath("none")), "");
}

TEST(DiskSerial, IdentifyRecordSerialIsInReadingOrder)
{
    auto record = [](const std::string &field) {
        // A 512-byte record with the serial field written in plain reading order at byte offset
        // 20.
        std::string r(512, '\0');
        r.replace(20, field.size(), field);
        return r;
    };
    // "ABCD" comes back unchanged, so no pair swap is applied to the field.
    EXPECT_EQ(disk::serialFromIdentifyRecord(record("ABCD")), "ABCD");
    EXPECT_EQ(disk::serialFromIdentifyRecord(record(std::string("  WD-1234\0", 10))), "  WD-1234")
        << "padding blanks stay; the serial ends at its zero byte";
    // A full 20-character field with no zero byte is returned whole.
    EXPECT_EQ(disk::serialFromIdentifyRecord(record("01234567890123456789")), "01234567890123456789");
    // Input shorter than a record gives an empty serial.
    EXPECT_EQ(disk::serialFromIdentifyRecord("short"), "");
}

TEST(DiskSerial, KernelReportedSerialsKeepTheDrivesBlanks)
{
    QTemporaryDir sys;
    // An NVMe serial read from device/serial keeps its blanks but loses the newline.
    writeText(sys.filePath("nvme0n1/device/serial"), "  S4EWNX0R123456  \n");
    writeText(sys.filePath("vda/serial"), "overlayblk");
    // The 24 bytes are a four-byte header followed by the 20-character serial.
    writeText(sys.filePath("sda/device/vpd_pg80"), QByteArray("\x00\x80\x00\x14        WD-WCC4E1234", 24));
    writeText(sys.filePath("sdc/device/serial"), "   \n");
    QDir().mkpath(sys.filePath("sdb/device"));
    EXPECT_EQ(disk::serialFromSysfs(sys.path(), "nvme0n1"), "  S4EWNX0R123456  ");
    EXPECT_EQ(disk::serialFromSysfs(sys.path(), "vda"), "overlayblk");
    // sdb has a device folder but no serial file, and sdc's file holds only blanks; both give an
    // empty serial.
    EXPECT_EQ(disk::serialFromSysfs(sys.path(), "sdb"), "");
    EXPECT_EQ(disk::serialFromSysfs(sys.path(), "sdc"), "") << "blanks alone are no serial";

    std::string identify(512, '\0');
    identify.replace(20, 20, "        WD-WCC4E1234");
    EXPECT_EQ(disk::serialFromSysfs(sys.path(), "sda"), disk::serialFromIdentifyRecord(identify))
        << "the device and the kernel give one text for one disk";
    EXPECT_EQ(disk::serialFromSysfs(sys.path(), "sda"), "        WD-WCC4E1234");
    // The real machine's serial must fit in the 20-character field.
    EXPECT_LE(GetDiskSerial().size(), 20u);
}

TEST(MemoryStatus, ReadsTotalAndAvailableInBytes)
{
    // kB figures are multiplied by 1024, so 24576000 kB gives 25165824000 bytes; the MemFree line
    // plays no part.
    const auto parsed = parseMemInfo("MemTotal:       24576000 kB\nMemFree:  100 kB\nMemAvailable:   20000000 kB\n");
    EXPECT_EQ(parsed.totalBytes, 24576000ull * 1024);
    EXPECT_EQ(parsed.availableBytes, 20000000ull * 1024);
    // Empty text leaves the total at zero.
    EXPECT_EQ(parseMemInfo("").totalBytes, 0u);

    // Reads the live figures of the machine running the test.
    const auto here = readMemoryStatus();
    EXPECT_GT(here.totalBytes, 0u);
    EXPECT_LE(here.availableBytes, here.totalBytes);
}
