/*
 * Holds the process's one record of damaged files: setAside, mayWrite and take share the noted
 * list and the set of files that stayed put under one mutex.
 */
#include "client/core/setaside.h"

#include "common/files.h"

#include <QCoreApplication>
#include <QDateTime>

#include <utility>

namespace core {

SetAsideFiles::SetAsideFiles()
{
    if (const QCoreApplication *application = QCoreApplication::instance())
        moveToThread(application->thread());
}

SetAsideFiles &SetAsideFiles::instance()
{
    static SetAsideFiles record;
    return record;
}

bool SetAsideFiles::setAside(KeptFile kept, const QString &file, const std::string &why)
{
    SetAsideFile entry {kept, file, {}, why};
    try {
        entry.copy = files::setAside(file, QDateTime::currentDateTime());
    } catch (const files::FileError &failure) {
        entry.why += "; " + std::string(failure.what());
    }
    const bool moved = !entry.copy.isEmpty();
    {
        const std::lock_guard lock(m_mutex);
        // A file that stayed put is noted only the first time; repeats return false with no note
        // and no signal.
        if (!moved && !m_stuck.insert(file).second)
            return false;
        m_noted.push_back(std::move(entry));
    }
    // Sent after the lock is released, so a slot that calls take() directly does not lock the
    // mutex twice.
    emit noted();
    return moved;
}

bool SetAsideFiles::mayWrite(const QString &file) const
{
    const std::lock_guard lock(m_mutex);
    return !m_stuck.contains(file);
}

std::vector<SetAsideFile> SetAsideFiles::take()
{
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_noted, {});
}

} // namespace core
