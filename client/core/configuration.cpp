#include "client/core/configuration.h"

#include "client/core/setaside.h"
#include "common/files.h"
#include "common/gbk.h"

#include <QFileInfo>

namespace core {

Configuration::Configuration(const Installation &installation, QObject *parent)
    : QObject(parent)
    , m_file(installation.configFile())
    , m_values(installation.configFile(), gbk::fromPath(installation.documentsDir()),
          gbk::fromPath(installation.readingDir()))
{
}

// Only a file that cannot be read at all is damage: whatever a readable file holds, a key that
// cannot be understood reads as its default and a write keeps every line it does not know.
void Configuration::load()
{
    if (QFileInfo::exists(m_file) && !files::readFile(m_file))
        SetAsideFiles::instance().setAside(KeptFile::Configuration, m_file, "it cannot be read");
    m_values.Load();
    emit changed();
}

void Configuration::save()
{
    m_values.Save();
    emit changed();
}

} // namespace core
