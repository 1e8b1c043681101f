/*
 * Finds the first non-removable disk under /sys/block and reads its serial. It asks the drive for
 * its ATA identification first, then falls back to the sysfs serial files and finally the SCSI
 * serial page. Every source is cut at its first zero byte and the final result at 20 bytes. The
 * disk helpers take the block folder as an argument.
 */
#include "client/platform/diskserial.h"

#include "common/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <fcntl.h>
#include <linux/hdreg.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

void SwapBytes(char *buffer, std::size_t length)
{
    // Stops before an odd last byte: a length of 5 swaps bytes 0 and 1 and bytes 2 and 3, and
    // leaves byte 4.
    for (std::size_t i = 0; i + 1 < length; i += 2)
        std::swap(buffer[i], buffer[i + 1]);
}

namespace disk {

namespace {

// The serial field is bytes 20 to 39 of the 512-byte record.
constexpr std::size_t kSerialOffset = 20;
constexpr std::size_t kSerialLength = 20;
constexpr std::size_t kIdentifySize = 512;

std::string trimmed(const std::string &text)
{
    // Only blanks, tabs, CR and LF count as space; a text of nothing else gives empty.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string cutAtZero(std::string text)
{
    // find gives npos when there is no zero byte, and min then keeps the whole text.
    text.resize(std::min(text.find('\0'), text.size()));
    return text;
}

// The text of a sysfs attribute without the line end the kernel adds; blanks stay.
std::string withoutLineEnd(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// SCSI unit serial number page: four header bytes, the length in the fourth, then the serial.
std::string serialFromVpdPage(const std::string &page)
{
    if (page.size() < 4)
        return {};
    // The length byte is clamped to what the page holds: a 10-byte page claiming 20 gives 6 bytes.
    const std::size_t length = std::min<std::size_t>(std::uint8_t(page[3]), page.size() - 4);
    return page.substr(4, length);
}

// ATA identification straight from the drive; needs rights to open the device.
std::string serialFromDevice(const QString &disk)
{
    const QByteArray device = QFile::encodeName("/dev/" + disk);
    // When the device cannot be opened, for example without the rights, the result is empty and
    // the caller falls back to sysfs.
    const int fd = ::open(device.constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return {};
    std::string record(kIdentifySize, '\0');
    // The record is zero-filled for the ioctl to write into, and the descriptor is closed whether
    // or not the ioctl succeeded.
    const bool read = ::ioctl(fd, HDIO_GET_IDENTITY, record.data()) == 0;
    ::close(fd);
    return read ? serialFromIdentifyRecord(record) : std::string();
}

} // namespace

QString firstDiskName(const QString &sysBlockDir)
{
    const QDir dir(sysBlockDir);
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        const bool hasDevice = QFileInfo::exists(dir.filePath(name + "/device"));
        // A missing or unreadable removable file counts as not removable.
        const bool removable = trimmed(files::readFile(dir.filePath(name + "/removable")).value_or("0")) == "1";
        if (hasDevice && !removable)
            return name;
    }
    return {};
}

std::string serialFromIdentifyRecord(std::string_view record)
{
    if (record.size() < kSerialOffset + kSerialLength)
        return {};
    return cutAtZero(std::string(record.substr(kSerialOffset, kSerialLength)));
}

std::string serialFromSysfs(const QString &sysBlockDir, const QString &disk)
{
    const QDir dir(sysBlockDir + "/" + disk);
    // device/serial is tried before serial; a file holding only blanks counts as none, but a real
    // serial keeps its blanks.
    for (const char *file : {"device/serial", "serial"}) {
        const std::string serial = withoutLineEnd(cutAtZero(files::readFile(dir.filePath(file)).value_or("")));
        if (!trimmed(serial).empty())
            return serial;
    }
    // Last resort is the vpd_pg80 page; a missing file gives empty.
    return cutAtZero(serialFromVpdPage(files::readFile(dir.filePath("device/vpd_pg80")).value_or("")));
}

} // namespace disk

std::string GetDiskSerial()
{
    const QString sysBlock = "/sys/block";
    const QString first = disk::firstDiskName(sysBlock);
    if (first.isEmpty())
        return {};
    // The drive's own answer wins, and sysfs is read only when it gives nothing.
    std::string serial = disk::serialFromDevice(first);
    if (serial.empty())
        serial = disk::serialFromSysfs(sysBlock, first);
    // substr keeps a shorter serial whole.
    return serial.substr(0, 20);
}

} // namespace platform
