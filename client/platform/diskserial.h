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
QString firstDiskName(const QString &sysBlockDir);

// The serial field of the 512-byte identification record HDIO_GET_IDENTITY returns (bytes 20 to
// 39, which the kernel already gives in reading order), up to its first zero byte. Blanks the
// drive pads it with stay, so it reads as the kernel's own report of the same disk does.
std::string serialFromIdentifyRecord(std::string_view record);

// The serial the kernel reports for a disk, with the blanks the drive reports and without the
// line end of the sysfs file; empty when none.
std::string serialFromSysfs(const QString &sysBlockDir, const QString &disk);

} // namespace disk

} // namespace platform
