// A single-instance name of the test's own, so that a client started by a test never hands over
// to, or takes the name of, a client another test runs.
#pragma once

#include <QCoreApplication>
#include <QString>

inline QString TestInstanceName()
{
    return QStringLiteral("pemra-test-%1").arg(QCoreApplication::applicationPid());
}
