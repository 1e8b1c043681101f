// The client's update flow: the one check of a run and the AutoUpdate and AtoUpdate rules. It
// decides and lets the gui's boxes ask and explain; the application object ends the client when
// the updater has started and starts the category refresh when the client goes on.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <string>

class QWidget;

namespace updates {

struct UpdateSettings {
    bool autoUpdate = true; // start the updater without asking
    bool atoUpdate = false; // ask first
};

class UpdateFlow : public QObject {
    Q_OBJECT
public:
    // appDir: the client's folder (GBK, ending in "/"); boxes are shown over window.
    UpdateFlow(std::string appDir, QWidget *window);

    // Checks the site in the background. settings is read when the answer is in, so a change
    // made meanwhile counts.
    void Check(std::string updateBase, std::function<UpdateSettings()> settings);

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

    std::string m_appDir;
    QPointer<QWidget> m_window;
};

} // namespace updates
