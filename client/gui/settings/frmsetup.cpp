/*
 * Builds the settings dialog: a tree on the left whose leaf items carry a page number in their
 * user data, and a stack of four pages added in the order of the Page enum, so a page's enum value
 * is also its stack index. Each editable control is paired with one configuration field in
 * forEachField, and loading and saving both walk that same list with LoadField and SaveField.
 * Edits enable the "应用" button through their change handlers. Loading blocks those handlers and
 * then disables the button. Saving copies the controls into the configuration, writes the file,
 * and only then updates the autostart entry. A failed write is reported and leaves the dialog
 * open.
 */
#include "client/gui/settings/frmsetup.h"

#include "client/core/configuration.h"
#include "client/gui/widgets/messages.h"
#include "client/platform/desktop.h"
#include "common/gbk.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTreeWidget>

namespace gui {

namespace {

// Width of the navigation tree. The page stack starts 6 pixels to the right of it.
constexpr int kNavWidth = 169;

// Places a caption at an absolute position. A heading makes the label's own font bold, without a
// style sheet.
QLabel *label(QWidget *page, const char *caption, int x, int y, bool heading = false)
{
    auto *shown = new QLabel(QString::fromUtf8(caption), page);
    if (heading) {
        QFont bold = shown->font();
        bold.setBold(true);
        shown->setFont(bold);
    }
    shown->move(x, y);
    return shown;
}

// Every radio button sits at x 20, the same column as the check boxes. The caller connects any
// change handler.
QRadioButton *radio(QWidget *page, const char *name, const char *caption, int y)
{
    auto *button = new QRadioButton(QString::fromUtf8(caption), page);
    button->setObjectName(name);
    button->move(20, y);
    return button;
}

// The box is indented to x 38, 18 pixels past the radio buttons. Its 220-pixel width leaves room
// for the "指定目录" button at x 264.
QLineEdit *folderBox(QWidget *page, const char *name, int y)
{
    auto *box = new QLineEdit(page);
    box->setObjectName(name);
    box->setGeometry(38, y, 220, 24);
    return box;
}

} // namespace

// The four addWidget calls must keep the order Common, UpdateSet, DownSet, ReadSet, because
// ShowPage and shownPage convert straight between the enum value and the stack index.
TuFrmSetup::TuFrmSetup(
    core::Installation installation, core::Configuration &config, const QString &siteAddress, QWidget *parent)
    : FramelessDialog(QStringLiteral("系统设置"), QStringLiteral("系统设置"), QSize(528, 306), 31, parent)
    , m_installation(std::move(installation))
    , m_config(config)
{
    setObjectName("frmSetup");
    addMinimiseButton();
    buildNavBar();
    m_pages = new QStackedWidget(body());
    // For example, the stack starts at x 175, and its width is the body width minus 179, so it
    // stops 4 pixels short of the right edge. It leaves 44 pixels at the bottom for the button
    // row, which is placed at body height − 34.
    m_pages->setGeometry(kNavWidth + 6, 4, body()->width() - kNavWidth - 10, body()->height() - 44);
    m_pages->addWidget(buildCommonPage());
    m_pages->addWidget(buildUpdatePage(siteAddress));
    m_pages->addWidget(buildDownPage());
    m_pages->addWidget(buildReadPage());
    buildButtons();
}

void TuFrmSetup::buildNavBar()
{
    m_dxNavBar1 = new QTreeWidget(body());
    m_dxNavBar1->setObjectName("dxNavBar1");
    m_dxNavBar1->setHeaderHidden(true);
    m_dxNavBar1->setGeometry(0, 0, kNavWidth, body()->height());
    // Group headers are enabled but not selectable, and they hold no user data.
    const auto group = [this](const char *caption) {
        auto *added = new QTreeWidgetItem(m_dxNavBar1, {QString::fromUtf8(caption)});
        added->setFlags(Qt::ItemIsEnabled);
        return added;
    };
    // Leaves store their page as an int under Qt::UserRole in column 0; the click handler reads it
    // back.
    const auto item = [](QTreeWidgetItem *parent, const char *caption, Page page) {
        auto *added = new QTreeWidgetItem(parent, {QString::fromUtf8(caption)});
        added->setData(0, Qt::UserRole, int(page));
    };
    QTreeWidgetItem *common = group("常规设置");
    item(common, "常规", Common);
    item(common, "升级", UpdateSet);
    item(group("下载设置"), "常规", DownSet);
    item(group("阅读设置"), "常规", ReadSet);
    // This group gets no leaves. Like every header, a click on it carries no page.
    group("其他设置");
    // Only the first group is open at start.
    common->setExpanded(true);
    connect(m_dxNavBar1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *clicked) {
        const QVariant page = clicked->data(0, Qt::UserRole);
        // Only leaves hold UserRole data. A header returns an invalid QVariant, so the shown page
        // stays as it is.
        if (page.isValid())
            ShowPage(Page(page.toInt()));
    });
}

// Unlike the other helpers, this one is a member because it connects toggled to enable Apply.
// Toggled also fires on changes made in code, such as the ShowMax pairing or a default-folder box
// cleared after a folder is chosen, so those count as changes too. Only LoadField's signal blocker
// keeps loading from counting.
QCheckBox *TuFrmSetup::checkBox(QWidget *page, const char *name, const char *caption, int y)
{
    auto *box = new QCheckBox(QString::fromUtf8(caption), page);
    box->setObjectName(name);
    box->move(20, y);
    connect(box, &QCheckBox::toggled, this, [this] { SetApplyEnabled(true); });
    return box;
}

QWidget *TuFrmSetup::buildCommonPage()
{
    auto *page = new QWidget;
    page->setObjectName("tcCommon");
    label(page, "启动、退出", 8, 4, true);
    m_chkAutoRun = checkBox(page, "chkAutoRun", "启动电脑时自动启动佩姆(Pemra)", 28);
    m_chkOpenCloseWnd = checkBox(page, "chkOpenCloseWnd", "退出时弹出确认窗口", 52);
    m_chkIsClose = checkBox(page, "chkIsClose", "点击关闭后是否直接退出佩姆", 76);
    label(page, "主窗口", 8, 108, true);
    m_chkAutoMin = checkBox(page, "chkAutoMin", "当自动启动时，是否最小化主窗口", 132);
    return page;
}

QWidget *TuFrmSetup::buildUpdatePage(const QString &siteAddress)
{
    auto *page = new QWidget;
    page->setObjectName("tcUpdateSet");
    label(page, "自动升级", 8, 4, true);
    m_rbAutoUpdate = radio(page, "rbAutoUpdate", "自动升级", 26);
    label(page, "有更新的时自动为您下载并安装最新版本。", 38, 48);
    m_rbAtoUpdate = radio(page, "rbAtoUpdate", "手动升级", 68);
    label(page, "有更新时自动为您下载，并在安装前提示您。", 38, 90);
    // Clicked fires only on user clicks, so loading and other changes made in code do not enable
    // Apply through these buttons.
    for (QRadioButton *button : {m_rbAutoUpdate, m_rbAtoUpdate})
        connect(button, &QRadioButton::clicked, this, [this] { SetApplyEnabled(true); });
    label(page, "手动升级", 8, 118, true);
    label(page, "您可以立即检测更新，手动升级到最新版本。", 20, 140);
    auto *update = new QPushButton(QStringLiteral("立即更新"), page);
    update->setObjectName("btnUpdate");
    update->setGeometry(20, 162, 90, 26);
    // The button forwards straight to updateRequested, and nothing is saved first.
    connect(update, &QPushButton::clicked, this, &TuFrmSetup::updateRequested);
    label(page, "更新信息请访问", 20, 200);
    // The address is escaped for the rich text and serves as both the link target and the shown
    // text, so characters such as & or < keep the markup intact.
    auto *link = new QLabel(QString("<a href=\"%1\">%1</a>").arg(siteAddress.toHtmlEscaped()), page);
    link->setObjectName("RzURLLabel1");
    link->setOpenExternalLinks(true);
    link->move(120, 200);
    return page;
}

QWidget *TuFrmSetup::buildDownPage()
{
    auto *page = new QWidget;
    page->setObjectName("tcDownSet");
    label(page, "常用目录", 8, 4, true);
    m_rbDowndir = radio(page, "rbDowndir", "使用指定存储目录", 26);
    m_edtDownDir = folderBox(page, "edtDownDir", 50);
    // textChanged fires on typing and on setText alike, so a path filled in by the default-folder
    // box also enables Apply.
    connect(m_edtDownDir, &QLineEdit::textChanged, this, [this] { SetApplyEnabled(true); });
    auto *choose = new QPushButton(QStringLiteral("指定目录"), page);
    choose->setObjectName("btnDownDir");
    choose->setGeometry(264, 49, 72, 26);
    // chooseFolder returns at once. The inner lambda sends the folder browser's later answer to
    // downDirChosen.
    connect(choose, &QPushButton::clicked, this,
        [this] { chooseFolder([this](const QString &folder) { downDirChosen(folder); }); });
    m_chkPemraDownDir = checkBox(page, "chkPemraDownDir", "使用佩姆(Pemra)默认存储目录", 80);
    // Checking the box fills in the documents folder, and clearing it leaves the text alone. Qt
    // runs slots in connection order, so checkBox's Apply handler runs before this one.
    connect(m_chkPemraDownDir, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_edtDownDir->setText(m_installation.documentsDir());
    });
    label(page, "其他设置", 8, 112, true);
    m_chkIsSaveFile = checkBox(page, "chkIsSaveFile", "是否删除下载文件", 136);
    m_chkDownPrio = checkBox(page, "chkDownPrio", "是否使用下载优先模式", 160);
    m_chkDownedTips = checkBox(page, "chkDownedTips", "试题下载完成后是否进行提示", 184);
    return page;
}

QWidget *TuFrmSetup::buildReadPage()
{
    auto *page = new QWidget;
    page->setObjectName("tcReadSet");
    label(page, "常用目录", 8, 4, true);
    m_rbReadDir = radio(page, "rbReadDir", "使用指定存储目录", 26);
    m_edtReadDir = folderBox(page, "edtReadDir", 50);
    auto *choose = new QPushButton(QStringLiteral("指定目录"), page);
    choose->setObjectName("btnReadDir");
    choose->setGeometry(264, 49, 72, 26);
    connect(choose, &QPushButton::clicked, this,
        [this] { chooseFolder([this](const QString &folder) { readDirChosen(folder); }); });
    m_chkReadSaveDir = checkBox(page, "chkReadSaveDir", "使用佩姆(Pemra)默认存储目录", 80);
    connect(m_chkReadSaveDir, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_edtReadDir->setText(m_installation.readingDir());
    });
    label(page, "其他设置", 8, 112, true);
    m_chkCloseDelFile = checkBox(page, "chkCloseDelFile", "是否每次退出时删除阅读文件", 136);
    m_chkShowMaxTips = checkBox(page, "chkShowMaxTips", "最大化时是否显示显示模式提示窗口", 160);
    m_chkShowMax = checkBox(page, "chkShowMax", "是否永久最大化显示模式，不进行提示", 184);
    // A click that leaves either box checked checks the other; clearing one leaves the other.
    connect(m_chkShowMax, &QCheckBox::clicked, this, [this](bool on) {
        // Clicked does not fire for the setChecked made by the partner handler, so the two boxes
        // do not bounce back and forth. Toggled still fires, which enables Apply.
        if (on)
            m_chkShowMaxTips->setChecked(true);
    });
    connect(m_chkShowMaxTips, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            m_chkShowMax->setChecked(true);
    });
    return page;
}

void TuFrmSetup::buildButtons()
{
    // Buttons are 80 pixels wide and spaced 88 apart, with their tops 34 pixels above the body's
    // bottom edge, leaving 8 pixels below them.
    const auto button = [this](const char *name, const char *caption, int x) {
        auto *added = new QPushButton(QString::fromUtf8(caption), body());
        added->setObjectName(name);
        added->setGeometry(x, body()->height() - 34, 80, 26);
        return added;
    };
    connect(button("btnOK", "确定", 250), &QPushButton::clicked, this, &TuFrmSetup::confirm);
    // Cancel closes without copying the controls, so the configuration keeps the values last
    // loaded or saved.
    connect(button("btnCacel", "取消", 338), &QPushButton::clicked, this, &QDialog::reject);
    m_btnApp = button("btnApp", "应用", 426);
    connect(m_btnApp, &QPushButton::clicked, this, &TuFrmSetup::apply);
}

void TuFrmSetup::setVisible(bool visible)
{
    // The reload happens only when the dialog goes from hidden to shown, and it happens before the
    // base class shows the dialog, so the first paint already holds the file's values.
    if (visible && !isVisible()) {
        ShowPage(Common);
        LoadControls();
    }
    FramelessDialog::setVisible(visible);
}

void TuFrmSetup::ShowPage(Page page)
{
    m_pages->setCurrentIndex(int(page));
}

TuFrmSetup::Page TuFrmSetup::shownPage() const
{
    return Page(m_pages->currentIndex());
}

// Visit is called with a control pointer and a reference to its field. Overload resolution picks
// the bool or std::string operator by the control's type. A new setting needs only one line here
// to be both loaded and saved. The order matters for radio buttons that are set together, as
// LoadField describes.
template <typename Visit> void TuFrmSetup::forEachField(Visit &&visit)
{
    settings::TIniFiles &values = m_config.values();
    visit(m_chkAutoRun, values.AutoRun);
    visit(m_chkOpenCloseWnd, values.OpenCloseWnd);
    visit(m_chkIsClose, values.IsClose);
    visit(m_chkAutoMin, values.AutoMin);
    visit(m_rbAutoUpdate, values.AutoUpdate);
    visit(m_rbAtoUpdate, values.AtoUpdate);
    visit(m_rbDowndir, values.Downdir);
    visit(m_edtDownDir, values.DownDirPath);
    visit(m_chkPemraDownDir, values.PemraDownDir);
    visit(m_chkIsSaveFile, values.IsSaveFile);
    visit(m_chkDownPrio, values.DownPrio);
    visit(m_chkDownedTips, values.DownedTips);
    visit(m_rbReadDir, values.ReadDir);
    visit(m_edtReadDir, values.ReadDirPath);
    visit(m_chkReadSaveDir, values.ReadSaveDir);
    visit(m_chkCloseDelFile, values.CloseDelFile);
    visit(m_chkShowMaxTips, values.ShowMaxTips);
    visit(m_chkShowMax, values.ShowMax);
}

namespace {

struct LoadField {
    // A group never lets its checked button go, so a radio button is cleared outside it: both of
    // a group may be clear in the file. One that is set clears the others, as in any group, so
    // of two set in the file the one loaded last is shown, and saved: "手动升级" over "自动升级".
    void operator()(QAbstractButton *control, bool field) const
    {
        const QSignalBlocker quiet(control);
        // Check boxes end with autoExclusive false, which is their default.
        const bool radio = qobject_cast<QRadioButton *>(control) != nullptr;
        control->setAutoExclusive(radio && field);
        control->setChecked(field);
        control->setAutoExclusive(radio);
    }
    void operator()(QLineEdit *control, const std::string &field) const
    {
        const QSignalBlocker quiet(control);
        control->setText(gbk::toPath(field));
    }
};

struct SaveField {
    // Every field is overwritten, including both radio fields of a group when neither button is
    // checked.
    void operator()(QAbstractButton *control, bool &field) const { field = control->isChecked(); }
    void operator()(QLineEdit *control, std::string &field) const { field = gbk::fromPath(control->text()); }
};

} // namespace

// The controls show the file exactly: their change handlers stay quiet meanwhile, so loading
// neither rewrites a folder nor counts as a change to apply.
void TuFrmSetup::LoadControls()
{
    // The file is reread first, so values changed outside the dialog show up.
    m_config.load();
    forEachField(LoadField());
    // Freshly loaded controls hold nothing to apply.
    SetApplyEnabled(false);
}

bool TuFrmSetup::SaveControls()
{
    // The fields take the controls' values before the write. If save throws, the configuration in
    // memory already holds the edits, but the file does not.
    forEachField(SaveField());
    try {
        m_config.save();
    } catch (const std::exception &failure) {
        gui::reportFailure(this, failure);
        return false;
    }
    // Autostart follows the AutoRun value that was just written, and only after a successful
    // write.
    platform::SetAutoRun(m_config->AutoRun, m_installation.launcher());
    return true;
}

void TuFrmSetup::SetApplyEnabled(bool on)
{
    m_btnApp->setEnabled(on);
}

void TuFrmSetup::confirm()
{
    // On failure the dialog stays open, so the user's edits are not lost.
    if (SaveControls())
        accept();
}

void TuFrmSetup::apply()
{
    // On failure Apply stays enabled, so the user can try again.
    if (SaveControls())
        SetApplyEnabled(false);
}

// Opened without a nested event loop; chosen runs only when a folder was chosen.
void TuFrmSetup::chooseFolder(std::function<void(const QString &)> chosen)
{
    auto *dialog = new QFileDialog(this, QStringLiteral("选择保存的目录"));
    dialog->setObjectName("dlgChooseDownDir");
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    // Nothing else keeps the dialog, so it deletes itself once closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The callback is moved into the lambda and lives as long as the connection, which ends with
    // the dialog. An empty answer is dropped.
    connect(dialog, &QFileDialog::fileSelected, this, [chosen = std::move(chosen)](const QString &folder) {
        if (!folder.isEmpty())
            chosen(folder);
    });
    dialog->open();
}

void TuFrmSetup::downDirChosen(const QString &folder)
{
    // A "/" is appended to the chosen folder. The Apply call covers the case where the default box
    // was already clear and no toggled signal follows.
    m_edtDownDir->setText(folder + "/");
    SetApplyEnabled(true);
    // Clearing the default box does not touch the text, because its handler acts only when
    // checked.
    m_chkPemraDownDir->setChecked(false);
}

void TuFrmSetup::readDirChosen(const QString &folder)
{
    // The read-folder box has no textChanged handler, so this explicit call is what enables Apply
    // here.
    m_edtReadDir->setText(folder + "/");
    SetApplyEnabled(true);
    m_chkReadSaveDir->setChecked(false);
}

} // namespace gui
