#include "client/gui/pages/mypapers/frmaddtomyshiti.h"

#include "client/core/mypapers/paperkeys.h"
#include "client/gui/pages/mypapers/frmmyshiti.h"
#include "client/gui/widgets/hbutton.h"
#include "client/gui/widgets/messages.h"
#include "common/gbk.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>

namespace gui {

namespace {

} // namespace

TuFrmAddToMyShiTi::TuFrmAddToMyShiTi(core::Installation installation, TuFrmMyShiTi &view, QWidget *parent)
    : FramelessDialog(QStringLiteral("添加试题"), QStringLiteral("添加试题"), QSize(497, 347), 31, parent)
    , m_installation(std::move(installation))
    , m_view(view)
    , m_categories(new core::GridModel(mypapers::kCategoryColumns, this))
{
    setObjectName("frmAddToMyShiTi");
    connect(addMinimiseButton(), &gui::THButton::clicked, this, &QWidget::showMinimized);
    buildForm();
    mypapers::readCategories(m_installation, *m_categories);
}

void TuFrmAddToMyShiTi::buildForm()
{
    QWidget *form = body();
    const auto label = [form](const char *caption, int x, int y) {
        (new QLabel(QString::fromUtf8(caption), form))->move(x, y);
    };

    label("浏览试题文件", 10, 12);
    m_beViewShiTi = new QLineEdit(form);
    m_beViewShiTi->setObjectName("beViewShiTi");
    m_beViewShiTi->setGeometry(95, 8, 150, 24);
    auto *browse = new QToolButton(form);
    browse->setText("...");
    browse->setGeometry(247, 8, 26, 24);
    connect(browse, &QToolButton::clicked, this, &TuFrmAddToMyShiTi::browse);

    m_chkBatch = new QCheckBox(QStringLiteral("批量添加"), form);
    m_chkBatch->setObjectName("chkBatch");
    m_chkBatch->move(95, 38);
    connect(m_chkBatch, &QCheckBox::toggled, this, [this](bool batch) { m_edtShiTiName->setEnabled(!batch); });

    label("试题名称", 10, 68);
    m_edtShiTiName = new QLineEdit(form);
    m_edtShiTiName->setObjectName("edtShiTiName");
    m_edtShiTiName->setGeometry(95, 64, 178, 24);

    label("试题类型", 10, 100);
    m_cbbShiTiClass = new QComboBox(form);
    m_cbbShiTiClass->setObjectName("cbbShiTiClass");
    m_cbbShiTiClass->setEditable(true);
    m_cbbShiTiClass->addItems(
        {QStringLiteral("真题"), QStringLiteral("模拟题"), QStringLiteral("真题答案"), QStringLiteral("模拟题答案")});
    m_cbbShiTiClass->setGeometry(95, 96, 178, 24);

    label("试题大小", 10, 132);
    m_edtSize = new QLineEdit(form);
    m_edtSize->setObjectName("edtSize");
    m_edtSize->setEnabled(false);
    m_edtSize->setAlignment(Qt::AlignRight);
    m_edtSize->setGeometry(95, 128, 150, 24);
    label("KB", 250, 132);

    label("注意：", 10, 164);
    label("1、我的试题目前只支持.doc文档（WORD文档）。", 10, 184);
    label("2、在右侧列表中选择添加试题所在的分类。", 10, 204);
    label("3、正确填写试题名称，以保证正确添加试题。", 10, 224);

    label("选择分类", 285, 12);
    m_tlAddClass = new QTreeView(form);
    m_tlAddClass->setObjectName("tlAddClass");
    m_tlAddClass->setModel(m_categories);
    m_tlAddClass->setHeaderHidden(true);
    m_tlAddClass->setColumnHidden(mypapers::kCategoryCodes, true);
    m_tlAddClass->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tlAddClass->setGeometry(285, 32, 192, 220);
    QPalette palette = m_tlAddClass->palette();
    palette.setColor(QPalette::Highlight, QColor(0x31, 0x6A, 0xC5));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    m_tlAddClass->setPalette(palette);

    const auto button = [&](const char *name, const char *caption, int x, auto action) {
        auto *added = new QPushButton(QString::fromUtf8(caption), form);
        added->setObjectName(name);
        added->setGeometry(x, 270, 80, 26);
        connect(added, &QPushButton::clicked, this, action);
    };
    button("btnAdd", "添加(&A)", 215, &TuFrmAddToMyShiTi::add);
    button("btnReset", "重置(&R)", 305, &TuFrmAddToMyShiTi::reset);
    button("btnCancel", "取消(&C)", 395, &QDialog::reject);
}

void TuFrmAddToMyShiTi::browse()
{
    auto *dialog = new QFileDialog(this, QString(), QString(), "*.doc (*.doc)");
    dialog->setObjectName("dlgChooseShiTiFile");
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::filesSelected, this, [this](const QStringList &files) {
        if (!files.isEmpty())
            filesChosen(files);
    });
    dialog->open();
}

void TuFrmAddToMyShiTi::filesChosen(const QStringList &files)
{
    const std::string first = gbk::fromPath(files.first());
    try {
        m_edtSize->setText(QString::number(mypapers::FileSizeKB(first)));
    } catch (const std::exception &failure) {
        gui::reportFailure(this, failure);
        return;
    }
    m_beViewShiTi->setText(files.first());
    if (m_chkBatch->isChecked()) {
        m_chosenFiles += files;
    } else {
        m_chosenFiles += files.first();
        m_edtShiTiName->setText(gbk::toQString(mypapers::fileNameOf(first)));
    }
}

void TuFrmAddToMyShiTi::reset()
{
    m_beViewShiTi->clear();
    m_edtShiTiName->clear();
    m_edtSize->clear();
}

core::RowHandle TuFrmAddToMyShiTi::focusedCategory() const
{
    return m_categories->rowOf(m_tlAddClass->currentIndex());
}

void TuFrmAddToMyShiTi::add()
{
    const core::RowHandle category = focusedCategory();
    const bool focused = m_categories->contains(category);
    const QString failed = mypapers::checkAddForm({gbk::fromQString(m_beViewShiTi->text()),
        gbk::fromQString(m_edtShiTiName->text()), gbk::fromQString(m_cbbShiTiClass->currentText()),
        m_chkBatch->isChecked(), focused, focused && m_categories->childCount(category) > 0});
    if (!failed.isEmpty()) {
        gui::showInformation(this, failed);
        return;
    }
    try {
        addPapers(mypapers::kindCode(gbk::fromQString(m_cbbShiTiClass->currentText())),
            m_categories->cell(category, mypapers::kCategoryCodes));
    } catch (const std::exception &failure) {
        gui::reportFailure(this, failure);
        return;
    }
    m_view.LoadMyClass();
    accept();
}

void TuFrmAddToMyShiTi::addPapers(const std::string &kind, const std::string &codes)
{
    if (!m_chkBatch->isChecked()) {
        const std::string size = gbk::fromQString(m_edtSize->text());
        const std::string name = gbk::fromQString(m_edtShiTiName->text());
        addPaper({kind, name, size + "KB", gbk::fromPath(m_beViewShiTi->text()), "1",
            mypapers::paperKey(kind, codes, size, name)});
        return;
    }
    for (const QString &file : m_chosenFiles) {
        const std::string path = gbk::fromPath(file);
        const std::string size = std::to_string(mypapers::FileSizeKB(path));
        const std::string name = mypapers::batchName(path);
        addPaper({kind, name, size + "KB", path, "1", mypapers::paperKey(kind, codes, size, name)});
    }
}

// The line is written before the row is shown, so a file that cannot be written shows no row.
void TuFrmAddToMyShiTi::addPaper(const mypapers::MyShiTiLine &paper)
{
    mypapers::AppendMyShiTi(m_installation, paper);
    m_view.AddMyShiTi(paper);
}

} // namespace gui
