// The client's update flow: the one check of a run, the AutoUpdate and AtoUpdate rules with
// their question, and the hand-over to the updater. It decides; the application object ends the
// client when the updater has started and starts the category refresh when the client goes on.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <functional>
#include <string>

class QWidget;

namespace updates {

// Starts the updater; when it is missing, says so over window and returns false.
bool StartUpdaterOrSayWhy(const std::string &appDir, QWidget *window);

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

    // Starts the updater (updaterStarted follows) or, when it is missing, says so.
    bool StartUpdater();

    // The question box while it is up.
    QMessageBox *question() const { return m_question; }

signals:
    // The updater runs: the client ends now, without its exit sequence.
    void updaterStarted();
    // The check is over and the client goes on.
    void checked();

private:
    void offer(bool newer, const UpdateSettings &settings);
    void ask();

    std::string m_appDir;
    QPointer<QWidget> m_window;
    QPointer<QMessageBox> m_question;
};

} // namespace updates
