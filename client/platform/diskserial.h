// Reading the serial number of the computer's first disk, the identifier the client reports.
#pragma once

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Exchanges the two bytes of every 16-bit word in place; an odd last byte stays.
void SwapBytes(char *buffer, std::size_t length);

// The serial number of the first disk, at most 20 bytes; empty when it cannot be read.
std::string GetDiskSerial();

namespace disk {

// The first physical disk under a /sys/block-like folder: the first name, in name order,
// of an entry that has a device behind it and is not removable. Empty when there is none.
QString FirstDiskName(const QString &sysBlockDir);

// The serial field of a 512-byte ATA identification record (words 10 to 19, each word's bytes
// exchanged), up to its first zero byte. Blanks the drive pads it with stay.
std::string SerialFromIdentifyRecord(std::string_view record);

// The serial the kernel reports for a disk, without surrounding blanks; empty when none.
std::string SerialFromSysfs(const QString &sysBlockDir, const QString &disk);

} // namespace disk

} // namespace platform
