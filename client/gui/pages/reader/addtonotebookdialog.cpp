#include "client/gui/pages/reader/addtonotebookdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

namespace gui {

const QStringList &AddToNotebookDialog::reasons()
{
    static const QStringList all = {QStringLiteral("概念不清"), QStringLiteral("计算失误"), QStringLiteral("审题不清"),
        QStringLiteral("粗心"), QStringLiteral("不会做")};
    return all;
}

AddToNotebookDialog::AddToNotebookDialog(const QImage &question, notebook::NewItem item, QWidget *parent)
    : QDialog(parent)
    , m_item(std::move(item))
    , m_text(new QPlainTextEdit(this))
    , m_tags(new QLineEdit(this))
    , m_note(new QLineEdit(this))
{
    setObjectName("dlgAddToNotebook");
    setWindowTitle(QStringLiteral("加入错题本"));

    auto *picture = new QLabel;
    picture->setObjectName("lblQuestionPicture");
    picture->setPixmap(QPixmap::fromImage(question));
    auto *scroll = new QScrollArea(this);
    scroll->setWidget(picture);
    scroll->setAlignment(Qt::AlignCenter);
    scroll->setMinimumHeight(std::min(question.height() + 4, 320));

    m_text->setObjectName("edtQuestionText");
    m_text->setPlainText(m_item.question.empty() ? QString() : m_item.question.front().text);
    m_text->setMaximumHeight(90);

    auto *reasonRow = new QHBoxLayout;
    for (const QString &reason : reasons()) {
        auto *box = new QCheckBox(reason, this);
        m_reasons.push_back(box);
        reasonRow->addWidget(box);
    }
    reasonRow->addStretch(1);
    m_tags->setObjectName("edtTags");
    m_tags->setPlaceholderText(QStringLiteral("自己的标签，用空格分开"));
    m_note->setObjectName("edtNote");

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("题目文字"), m_text);
    form->addRow(QStringLiteral("试卷"), new QLabel(m_item.paper, this));
    if (!m_item.category.isEmpty())
        form->addRow(QStringLiteral("科目"), new QLabel(m_item.category, this));
    form->addRow(QStringLiteral("错因"), reasonRow);
    form->addRow(QStringLiteral("标签"), m_tags);
    form->addRow(QStringLiteral("笔记"), m_note);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("加入"), QDialogButtonBox::AcceptRole)->setObjectName("btnAddToNotebook");
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(640, sizeHint().height());
}

notebook::NewItem AddToNotebookDialog::item() const
{
    notebook::NewItem chosen = m_item;
    if (!chosen.question.empty())
        chosen.question.front().text = m_text->toPlainText();
    chosen.tags.clear();
    for (QCheckBox *reason : m_reasons) {
        if (reason->isChecked())
            chosen.tags << reason->text();
    }
    for (const QString &tag :
        m_tags->text().split(QRegularExpression(QStringLiteral("[\\s,，]+")), Qt::SkipEmptyParts)) {
        if (!chosen.tags.contains(tag))
            chosen.tags << tag;
    }
    chosen.note = m_note->text().trimmed();
    return chosen;
}

} // namespace gui
