// The client's update flow: the one check of a run and the AutoUpdate and AtoUpdate rules. It
// decides and lets the gui's boxes ask and explain; the application object ends the client when
// the updater has started and starts the category refresh when the client goes on.
#pragma once

#include "client/core/installation.h"
#include "common/jobs.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <string>

class QWidget;

namespace app {

struct UpdateSettings {
    bool autoUpdate = true; // start the updater without asking
    bool atoUpdate = false; // ask first
};

class UpdateFlow : public QObject {
    Q_OBJECT
public:
    // installation: where the programs lie; the check runs on jobs; boxes are shown over window.
    UpdateFlow(core::Installation installation, jobs::Runner &jobs, QWidget *window);

    // Checks the site in the background. settings is read when the answer is in, so a change
    // made meanwhile counts.
    void check(std::string updateBase, std::function<UpdateSettings()> settings);

signals:
    // The updater runs: the client ends now, without its exit sequence.
    void updaterStarted();
    // The check is over and the client goes on.
    void checked();

private:
    void offer(bool newer, const UpdateSettings &settings);
    void askOrGoOn(bool ask);
    // Starts the updater (updaterStarted follows); when it is missing, next runs once the box
    // that says so is closed.
    void startUpdater(std::function<void()> next);

    core::Installation m_installation;
    jobs::Runner &m_jobs;
    QPointer<QWidget> m_window;
};

} // namespace app
