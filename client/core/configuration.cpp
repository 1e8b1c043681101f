#include "client/core/configuration.h"

namespace core {

Configuration::Configuration(const std::string &appDir, QObject *parent)
    : QObject(parent)
    , m_values(appDir)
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
