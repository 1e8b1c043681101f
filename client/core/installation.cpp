#include "client/core/installation.h"

#include "common/gbk.h"
#include "formats/scraper.h"

#include <QCoreApplication>

namespace core {

Installation::Installation(QString programDir)
    : m_programDir(std::move(programDir))
{
    if (!m_programDir.endsWith(u'/'))
        m_programDir += u'/';
}

Installation Installation::portable(const QString &programDir)
{
    return Installation(programDir);
}

Installation Installation::ofRunningProgram()
{
    return portable(QCoreApplication::applicationDirPath());
}

QString Installation::programDir() const
{
    return m_programDir;
}

QString Installation::dataDir() const
{
    return m_programDir + QStringLiteral("data/");
}

QString Installation::listCacheDir() const
{
    return m_programDir + QStringLiteral("list/");
}

QString Installation::readingDir() const
{
    return m_programDir + QStringLiteral("swf/");
}

QString Installation::documentsDir() const
{
    return m_programDir + QStringLiteral("doc/");
}

QString Installation::configFile() const
{
    return m_programDir + QStringLiteral("Config.ini");
}

QString Installation::categoryFile() const
{
    return m_programDir + QStringLiteral("PMClass.pmk");
}

QString Installation::categoryDownloadFile() const
{
    return m_programDir + QStringLiteral("PMClass.tmp");
}

QString Installation::updaterProgram() const
{
    return m_programDir + QStringLiteral("PMUpdate");
}

QString Installation::helpFile() const
{
    return m_programDir + QStringLiteral("help.CHM");
}

QString Installation::listFile(const std::string &name) const
{
    return dataDir() + gbk::toPath(name);
}

QString Installation::listCacheFile(const std::string &categoryPath) const
{
    return listCacheDir() + gbk::toPath(formats::CacheFileName(categoryPath));
}

QString Installation::myPaperCategoriesFile() const
{
    return dataDir() + QStringLiteral("AddClass.dat");
}

QString Installation::readerSettingsFile() const
{
    return dataDir() + QStringLiteral("Reader.ini");
}

QString Installation::waitingMovie() const
{
    return dataDir() + QStringLiteral("main.swf");
}

QString Installation::failedMovie() const
{
    return dataDir() + QStringLiteral("sorry.swf");
}

QString Installation::paperIndexFile() const
{
    return dataDir() + QStringLiteral("paperindex.db");
}

QString Installation::pageTextCacheDir() const
{
    return dataDir();
}

QString Installation::notebookFile() const
{
    return dataDir() + QStringLiteral("notebook.db");
}

QString Installation::notebookDir() const
{
    return dataDir() + QStringLiteral("notebook/");
}

std::string Installation::programDirBytes() const
{
    return gbk::fromPath(m_programDir);
}

} // namespace core
