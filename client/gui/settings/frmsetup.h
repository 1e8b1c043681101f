// The settings dialog: every setting of "Config.ini" the user may change, on four pages chosen
// from a navigation bar. It shows what the file holds when it opens, and saves the whole
// configuration with "确定" and "应用"; the autostart entry follows AutoRun at each save.
#pragma once

#include "client/core/installation.h"
#include "client/gui/widgets/framelessdialog.h"

#include <functional>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;

namespace core {
class Configuration;
}

namespace gui {

class TuFrmSetup : public gui::FramelessDialog {
    Q_OBJECT
public:
    enum Page { Common, UpdateSet, DownSet, ReadSet };

    // installation: where the client's files lie; siteAddress: where "更新信息请访问"
    // leads.
    TuFrmSetup(core::Installation installation, core::Configuration &config, const QString &siteAddress,
        QWidget *parent = nullptr);

    // The controls from the configuration, reloaded from the file first.
    void LoadControls();
    // Opening the dialog shows "常规" and what the file holds; a dialog restored from the
    // taskbar keeps its page and the user's unsaved edits.
    void setVisible(bool visible) override;
    // The controls into the configuration, saved; the autostart entry follows AutoRun. False
    // when the file could not be written (the failure has been reported).
    bool SaveControls();
    void SetApplyEnabled(bool on);
    void ShowPage(Page page);

    // "确定", "应用".
    void confirm();
    void apply();
    // A folder chosen with "指定目录" (the folder browser's answer).
    void downDirChosen(const QString &folder);
    void readDirChosen(const QString &folder);

    QTreeWidget *navBar() const { return m_dxNavBar1; }
    Page shownPage() const;
    QPushButton *btnApp() const { return m_btnApp; }
    QCheckBox *chkAutoRun() const { return m_chkAutoRun; }
    QCheckBox *chkOpenCloseWnd() const { return m_chkOpenCloseWnd; }
    QCheckBox *chkIsClose() const { return m_chkIsClose; }
    QCheckBox *chkAutoMin() const { return m_chkAutoMin; }
    QRadioButton *rbAutoUpdate() const { return m_rbAutoUpdate; }
    QRadioButton *rbAtoUpdate() const { return m_rbAtoUpdate; }
    QRadioButton *rbDowndir() const { return m_rbDowndir; }
    QLineEdit *edtDownDir() const { return m_edtDownDir; }
    QCheckBox *chkPemraDownDir() const { return m_chkPemraDownDir; }
    QCheckBox *chkIsSaveFile() const { return m_chkIsSaveFile; }
    QCheckBox *chkDownPrio() const { return m_chkDownPrio; }
    QCheckBox *chkDownedTips() const { return m_chkDownedTips; }
    QRadioButton *rbReadDir() const { return m_rbReadDir; }
    QLineEdit *edtReadDir() const { return m_edtReadDir; }
    QCheckBox *chkReadSaveDir() const { return m_chkReadSaveDir; }
    QCheckBox *chkCloseDelFile() const { return m_chkCloseDelFile; }
    QCheckBox *chkShowMaxTips() const { return m_chkShowMaxTips; }
    QCheckBox *chkShowMax() const { return m_chkShowMax; }

signals:
    // "立即更新": the updater is wanted now, without a check.
    void updateRequested();

private:
    void buildNavBar();
    QWidget *buildCommonPage();
    QWidget *buildUpdatePage(const QString &siteAddress);
    QWidget *buildDownPage();
    QWidget *buildReadPage();
    void buildButtons();
    QCheckBox *checkBox(QWidget *page, const char *name, const char *caption, int y);
    void chooseFolder(std::function<void(const QString &)> chosen);
    // Every control paired with its field, for loading and saving alike.
    template <typename Visit> void forEachField(Visit &&visit);

    core::Installation m_installation;
    core::Configuration &m_config;
    QTreeWidget *m_dxNavBar1 = nullptr;
    QStackedWidget *m_pages = nullptr;
    QPushButton *m_btnApp = nullptr;
    QCheckBox *m_chkAutoRun = nullptr;
    QCheckBox *m_chkOpenCloseWnd = nullptr;
    QCheckBox *m_chkIsClose = nullptr;
    QCheckBox *m_chkAutoMin = nullptr;
    QRadioButton *m_rbAutoUpdate = nullptr;
    QRadioButton *m_rbAtoUpdate = nullptr;
    QRadioButton *m_rbDowndir = nullptr;
    QLineEdit *m_edtDownDir = nullptr;
    QCheckBox *m_chkPemraDownDir = nullptr;
    QCheckBox *m_chkIsSaveFile = nullptr;
    QCheckBox *m_chkDownPrio = nullptr;
    QCheckBox *m_chkDownedTips = nullptr;
    QRadioButton *m_rbReadDir = nullptr;
    QLineEdit *m_edtReadDir = nullptr;
    QCheckBox *m_chkReadSaveDir = nullptr;
    QCheckBox *m_chkCloseDelFile = nullptr;
    QCheckBox *m_chkShowMaxTips = nullptr;
    QCheckBox *m_chkShowMax = nullptr;
};

} // namespace gui
