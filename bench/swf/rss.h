// Resident memory of the benchmark's own process, from /proc.
#pragma once

#include <QFile>

// A figure of /proc/self/status in megabytes ("VmHWM:", "VmRSS:").
inline double statusMb(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').front().toDouble() / 1024;
    }
    return -1;
}

// Peak resident memory since the last reset, in megabytes.
inline double peakRssMb()
{
    return statusMb("VmHWM:");
}

// Resident memory now, in megabytes.
inline double rssMb()
{
    return statusMb("VmRSS:");
}

inline void resetPeakRss()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}
