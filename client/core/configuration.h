// The one configuration of the running client: "Config.ini" loaded once at start-up. Every window
// reads and writes this instance, saves through it and hears when it changed.
#pragma once

#include "client/core/installation.h"
#include "formats/inifiles.h"

#include <QObject>

#include <string>

namespace core {

class Configuration : public QObject {
    Q_OBJECT
public:
    // Binds the installation's Config.ini; reads nothing until load().
    explicit Configuration(const Installation &installation, QObject *parent = nullptr);

    settings::TIniFiles &values() { return m_values; }
    const settings::TIniFiles &values() const { return m_values; }
    settings::TIniFiles *operator->() { return &m_values; }
    const settings::TIniFiles *operator->() const { return &m_values; }

    // Reads the file into the fields, then tells everyone. A file that is there but cannot be read
    // is set aside (SetAsideFiles) and the fields get their defaults; one that could not be moved
    // gives the defaults too, and every save fails on it.
    void load();
    // Writes the fields into the file, then tells everyone. Throws files::FileError when the file
    // cannot be written; the fields keep their new values.
    void save();

signals:
    void changed();

private:
    QString m_file;
    settings::TIniFiles m_values;
};

} // namespace core
