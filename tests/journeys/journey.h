// What every journey starts from: a fresh installation folder for the demo site, the statistics
// server's port, and texts as a person reads them.
#pragma once

#include "tests/support/demosite.h"
#include "tests/support/person.h"
#include "tests/support/presencereceiver.h"
#include "tests/support/waiting.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace journey {

inline QString u8(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

class Journey : public ::testing::Test {
protected:
    void SetUp() override { DemoSite::install(m_installation.path()); }

    QString appDir() const { return m_installation.path(); }
    QString appFile(const QString &relative) const { return m_installation.filePath(relative); }
    // The client started over the installation, as the program starts it.
    std::unique_ptr<Client> startClient() { return std::make_unique<Client>(appDir(), presence.port()); }

    // The next datagram of this type the statistics server receives, the window running meanwhile.
    std::optional<presence::Decoded> awaitDatagram(
        presence::DatagramType type, std::chrono::milliseconds limit = std::chrono::seconds(20));

    PresenceReceiver presence;

private:
    QTemporaryDir m_installation;
};

inline std::optional<presence::Decoded> Journey::awaitDatagram(
    presence::DatagramType type, std::chrono::milliseconds limit)
{
    std::optional<presence::Decoded> found;
    WaitUntil(
        [&] {
            while (const auto next = presence.next(0)) {
                if (next->type == type) {
                    found = next;
                    return true;
                }
            }
            return false;
        },
        limit);
    return found;
}

} // namespace journey
