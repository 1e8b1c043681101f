#include "client/core/configuration.h"

#include "common/gbk.h"

namespace core {

Configuration::Configuration(const Installation &installation, QObject *parent)
    : QObject(parent)
    , m_values(installation.configFile(), gbk::fromPath(installation.documentsDir()),
          gbk::fromPath(installation.readingDir()))
{
}

void Configuration::load()
{
    m_values.Load();
    emit changed();
}

void Configuration::save()
{
    m_values.Save();
    emit changed();
}

} // namespace core
