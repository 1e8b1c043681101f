/*
 * Builds the add-paper form at fixed pixel positions, fills its category tree from the collection,
 * and turns a confirmed form into papers. The path runs from browse, which opens a file dialog
 * whose selection reaches filesChosen. filesChosen measures the first file, shows its path and
 * size, and records the chosen files in m_chosenFiles. add asks mypapers::checkAddForm for a
 * message; when it returns none, add calls addPapers and then accepts. With batch checked, each
 * file in m_chosenFiles becomes a paper named from the file. Otherwise the single paper takes the
 * fields as shown.
 */
#include "client/gui/pages/mypapers/frmaddtomyshiti.h"

#include "client/core/mypapers/paperkeys.h"
#include "client/gui/pages/mypapers/papermodels.h"
#include "client/gui/widgets/hbutton.h"
#include "client/gui/widgets/messages.h"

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

TuFrmAddToMyShiTi::TuFrmAddToMyShiTi(mypapers::Collection &collection, QWidget *parent)
    : FramelessDialog(QStringLiteral("添加试题"), QStringLiteral("添加试题"), QSize(497, 347), 31, parent)
    , m_collection(collection)
    , m_categories(new CategoryTreeModel(QString(), this))
{
    setObjectName("frmAddToMyShiTi");
    connect(addMinimiseButton(), &gui::THButton::clicked, this, &QWidget::showMinimized);
    buildForm();
    // The tree is filled once, here, so categories added to the collection later do not appear in
    // an open dialog.
    m_categories->show(m_collection.categories());
}

void TuFrmAddToMyShiTi::buildForm()
{
    QWidget *form = body();
    // Captions are children of the form at absolute coordinates; no layout moves them.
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
    // Batch names come from each file, so the single name field is disabled while batch is
    // checked.
    connect(m_chkBatch, &QCheckBox::toggled, this, [this](bool batch) { m_edtShiTiName->setEnabled(!batch); });

    label("试题名称", 10, 68);
    m_edtShiTiName = new QLineEdit(form);
    m_edtShiTiName->setObjectName("edtShiTiName");
    m_edtShiTiName->setGeometry(95, 64, 178, 24);

    label("试题类型", 10, 100);
    m_cbbShiTiClass = new QComboBox(form);
    m_cbbShiTiClass->setObjectName("cbbShiTiClass");
    // Each item shows the kind's caption and carries its code as user data, which add reads
    // through currentData().
    for (const mypapers::PaperKind &kind : mypapers::kPaperKinds)
        m_cbbShiTiClass->addItem(QString::fromUtf8(kind.caption), QString::fromLatin1(kind.code));
    m_cbbShiTiClass->setGeometry(95, 96, 178, 24);

    label("试题大小", 10, 132);
    m_edtSize = new QLineEdit(form);
    m_edtSize->setObjectName("edtSize");
    // Only filesChosen writes the size; the user cannot edit it.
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
    m_tlAddClass->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tlAddClass->setGeometry(285, 32, 192, 220);
    // The focused category is drawn in this blue with white text, whatever the style's palette is.
    QPalette palette = m_tlAddClass->palette();
    palette.setColor(QPalette::Highlight, QColor(0x31, 0x6A, 0xC5));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    m_tlAddClass->setPalette(palette);

    // Captures by reference, which is valid because the lambda runs only while buildForm runs; an
    // "&" in a caption makes the next letter its Alt shortcut.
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
    // The filter lists only .doc files.
    auto *dialog = new QFileDialog(this, QString(), QString(), "*.doc (*.doc)");
    dialog->setObjectName("dlgChooseShiTiFile");
    // Several files may be picked, and each must exist.
    dialog->setFileMode(QFileDialog::ExistingFiles);
    // open() returns at once; the choice arrives through filesSelected, and the dialog frees
    // itself after it closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::filesSelected, this, [this](const QStringList &files) {
        if (!files.isEmpty())
            filesChosen(files);
    });
    dialog->open();
}

void TuFrmAddToMyShiTi::filesChosen(const QStringList &files)
{
    const QString &first = files.first();
    try {
        // The size is read first. If reading it throws, the error box shows and neither the path
        // field nor m_chosenFiles changes.
        m_edtSize->setText(QString::number(mypapers::FileSizeKB(first)));
    } catch (const std::exception &failure) {
        gui::reportFailure(this, failure);
        return;
    }
    m_beViewShiTi->setText(first);
    if (m_chkBatch->isChecked()) {
        // Files add to those already chosen, so browsing twice keeps both selections, repeats
        // included.
        m_chosenFiles += files;
    } else {
        m_chosenFiles += first;
        // In single mode the name is filled from the file, and the user may still change it.
        m_edtShiTiName->setText(mypapers::fileNameOf(first));
    }
}

void TuFrmAddToMyShiTi::reset()
{
    m_beViewShiTi->clear();
    m_edtShiTiName->clear();
    m_edtSize->clear();
}

std::optional<mypapers::Category> TuFrmAddToMyShiTi::focusedCategory() const
{
    // categoryAt returns none for a row the tree does not hold or a row that shows no category.
    return m_categories->categoryAt(m_categories->rowOf(m_tlAddClass->currentIndex()));
}

void TuFrmAddToMyShiTi::add()
{
    const std::optional<mypapers::Category> category = focusedCategory();
    const QString kind = m_cbbShiTiClass->currentData().toString();
    // The check receives the path, name, kind, batch flag, whether a category is focused, and
    // whether that category is a group; an empty result means the form passed.
    const QString failed = mypapers::checkAddForm({m_beViewShiTi->text(), m_edtShiTiName->text(), kind,
        m_chkBatch->isChecked(), category.has_value(), category && category->isGroup()});
    if (!failed.isEmpty()) {
        gui::showInformation(this, failed);
        return;
    }
    try {
        // The focused category's codes go into each paper's key.
        addPapers(kind, category->codes);
    } catch (const std::exception &failure) {
        gui::reportFailure(this, failure);
        return;
    }
    // A failure returns before this line, so the dialog stays open.
    accept();
}

// Each paper is written before the next is read, so a file that cannot be written ends the batch
// with the papers before it kept.
void TuFrmAddToMyShiTi::addPapers(const QString &kind, const QString &codes)
{
    // A single paper uses the size and name fields as shown.
    if (!m_chkBatch->isChecked()) {
        const QString size = m_edtSize->text();
        const QString name = m_edtShiTiName->text();
        // The stored size carries a unit, while the key gets the bare number: a size field of "12"
        // is stored as "12KB" and keyed with "12".
        m_collection.add({kind, name, size + QStringLiteral("KB"), m_beViewShiTi->text(), QStringLiteral("1"),
            mypapers::paperKey(kind, codes, size, name)});
        return;
    }
    for (const QString &file : m_chosenFiles) {
        // Each batch file is measured again, because the size field shows only the first file.
        const QString size = QString::number(mypapers::FileSizeKB(file));
        const QString name = mypapers::batchName(file);
        m_collection.add({kind, name, size + QStringLiteral("KB"), file, QStringLiteral("1"),
            mypapers::paperKey(kind, codes, size, name)});
    }
}

} // namespace gui
