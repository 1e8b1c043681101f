// "加入错题本": a question taken out of the paper shown, drawn as it stands on the page, with its
// text to check, the paper it comes from, reasons for getting it wrong, tags of the person's own
// and a note.
#pragma once

#include "client/core/notebook/notebook.h"

#include <QDialog>
#include <QImage>

#include <vector>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace gui {

class AddToNotebookDialog : public QDialog {
    Q_OBJECT
public:
    // The reasons offered as tags.
    static const QStringList &reasons();

    AddToNotebookDialog(const QImage &question, notebook::NewItem item, QWidget *parent = nullptr);

    // The item with the text as checked, the reasons ticked, the tags typed and the note.
    notebook::NewItem item() const;

private:
    notebook::NewItem m_item;
    QPlainTextEdit *m_text;
    std::vector<QCheckBox *> m_reasons;
    QLineEdit *m_tags;
    QLineEdit *m_note;
};

} // namespace gui
